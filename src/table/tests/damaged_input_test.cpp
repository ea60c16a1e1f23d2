// Damaged tables and indexes: a clear TableError naming the file and the
// fault, and not one byte of either file written.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "table/tests/table_fixture.h"

namespace vorna::table::testing {
namespace {

struct Damage {
  const char* what;
  std::function<void(Bytes&)> apply;
  const char* fault;  // part of the error text
};

class DamagedInput : public ::testing::TestWithParam<bool> {
 protected:
  DamagedInput() : ws(env, dir.path()) {}

  // WORDS.DIA with 100 records and WORDS.NTX over its 100-byte WORD field,
  // M = 8: a tree of three levels.
  void build() {
    ws.set_exclusive(true);
    open_words(ws, {}, 100);
    std::vector<std::string> words;
    for (int i = 0; i < 100; ++i) words.push_back(std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i));
    add_words(ws, words);
    ws.create_index("WORDS.NTX", "WORD");
    ws.close_all();
    ws.set_exclusive(GetParam());
    table = file_bytes(dir / "WORDS.DIA");
    index = file_bytes(dir / "WORDS.NTX");
  }

  // Runs `use` on the damaged file and expects a TableError naming `file`
  // and containing `fault`, with both files left as they were.
  void expect_refused(const Damage& d, const std::string& file, Bytes damaged_table, Bytes damaged_index,
                      const std::function<void()>& use) {
    SCOPED_TRACE(d.what);
    write_bytes(dir / "WORDS.DIA", damaged_table);
    write_bytes(dir / "WORDS.NTX", damaged_index);
    try {
      use();
      ADD_FAILURE() << "no error";
    } catch (const TableError& e) {
      EXPECT_NE(e.error().find(d.fault), std::string::npos) << e.what();
      EXPECT_EQ(std::filesystem::path(e.file()).filename(), file) << e.what();
    }
    ws.close_all();
    EXPECT_EQ(file_bytes(dir / "WORDS.DIA"), damaged_table);
    EXPECT_EQ(file_bytes(dir / "WORDS.NTX"), damaged_index);
  }

  TempFolder dir;
  PosixEnv env;
  Workspace ws;
  Bytes table, index;
};

TEST_P(DamagedInput, TableHeaders) {
  build();
  const Damage cases[] = {
      {"empty file", [](Bytes& b) { b.clear(); }, "header cut short"},
      {"short header", [](Bytes& b) { b.resize(20); }, "header cut short"},
      {"not dBASE III", [](Bytes& b) { b[0] = 0x30; }, "not a dBASE III table"},
      {"header length too small", [](Bytes& b) { le16(b, 8, 40); }, "too small"},
      {"header length beyond the file", [](Bytes& b) { le16(b, 8, 60000); }, "beyond the file"},
      {"record length", [](Bytes& b) { le16(b, 10, 99); }, "record length 99 disagrees"},
      {"no end of descriptors", [](Bytes& b) { b[96] = 'X'; le16(b, 8, 96); }, "no end mark"},
      {"descriptor past the header", [](Bytes& b) { b[96] = 'X'; le16(b, 8, 120); }, "runs past"},
      {"record count", [](Bytes& b) { le32(b, 4, 1000); }, "record count 1000 beyond the file"},
      {"file cut inside a record", [](Bytes& b) { b.resize(97 + 99 * 107 + 50); }, "record count 100 beyond"},
      {"width 0", [](Bytes& b) { b[32 + 16] = 0; }, "width 0"},
      {"unknown type", [](Bytes& b) { b[32 + 11] = 'X'; }, "unknown type"},
      {"nameless field", [](Bytes& b) { std::memset(b.data() + 32, 0, 11); }, "has no name"},
  };
  for (const auto& d : cases) {
    Bytes t = table;
    d.apply(t);
    expect_refused(d, "WORDS.DIA", t, index, [&] { ws.open_table("WORDS.DIA"); });
    EXPECT_FALSE(ws.net_error());
  }
}

TEST_P(DamagedInput, IndexFiles) {
  build();
  const unsigned root = index[4] | index[5] << 8 | index[6] << 16 | index[7] << 24;
  const Damage cases[] = {
      {"short header", [](Bytes& b) { b.resize(600); }, "header page cut short"},
      {"signature", [](Bytes& b) { le16(b, 0, 7); }, "not an NTX index"},
      {"key size 0", [](Bytes& b) { le16(b, 14, 0); }, "key size 0"},
      {"key size 300", [](Bytes& b) { le16(b, 14, 300); le16(b, 12, 308); }, "key size 300"},
      {"item size", [](Bytes& b) { le16(b, 12, 50); }, "item size 50"},
      {"keys per page", [](Bytes& b) { le16(b, 18, 200); }, "do not fit a page"},
      {"root not a page", [](Bytes& b) { le32(b, 4, 1000); }, "root page offset 1000"},
      {"root outside the file", [](Bytes& b) { le32(b, 4, 1024 * 500); }, "root page offset 512000"},
      {"free page not a page", [](Bytes& b) { le32(b, 8, 77); }, "free page offset 77"},
      {"no expression", [](Bytes& b) { std::memset(b.data() + 22, 0, 256); }, "no key expression"},
      {"unknown expression", [](Bytes& b) { std::memcpy(b.data() + 22, "WORDX", 5); }, "unknown key expression"},
      {"key size and field width", [](Bytes& b) { le16(b, 14, 90); le16(b, 12, 98); le16(b, 18, 8); }, "disagrees"},
      {"too many keys in the root", [root](Bytes& b) { le16(b, root, 9); }, "more than the page maximum 8"},
      {"slot outside the items", [root](Bytes& b) { le16(b, root + 2, 1020); }, "outside its item slots"},
      {"slot used twice", [root](Bytes& b) { le16(b, root + 4, get16(b, root + 2)); }, "twice"},
      {"child outside the file",
       [root](Bytes& b) { le32(b, root + get16(b, root + 2), 1024 * 900); }, "outside the file"},
      {"child not a page", [root](Bytes& b) { le32(b, root + get16(b, root + 2), 1500); }, "not a multiple of 1024"},
      {"child is the page itself", [root](Bytes& b) { le32(b, root + get16(b, root + 2), root); }, "points at itself"},
      {"entry beyond the table",
       [](Bytes& b) {
         // The first leaf's first key: follow child 0 down from the root.
         unsigned at = b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24;
         for (;;) {
           const unsigned item = at + get16(b, at + 2);
           const unsigned child = b[item] | b[item + 1] << 8 | b[item + 2] << 16 | b[item + 3] << 24;
           if (child == 0) return le32(b, item + 4, 4000);
           at = child;
         }
       },
       "record 4000 beyond"},
  };
  for (const auto& d : cases) {
    Bytes ix = index;
    d.apply(ix);
    expect_refused(d, "WORDS.NTX", table, ix, [&] {
      ws.open_table("WORDS.DIA");
      ws.open_index("WORDS.NTX");
      ws.go_top();
      ws.seek("Z");
    });
  }
}

TEST_P(DamagedInput, PagesThatLoopBackEndTheDescent) {
  build();
  // Root -> first child -> back to the root: a descent would never end.
  Bytes ix = index;
  auto u32 = [&](std::size_t at) { return unsigned(ix[at] | ix[at + 1] << 8 | ix[at + 2] << 16 | ix[at + 3] << 24); };
  const unsigned root = u32(4);
  const unsigned child = u32(root + get16(ix, root + 2));
  ASSERT_NE(child, 0u);
  ASSERT_NE(u32(child + get16(ix, child + 2)), 0u) << "the tree needs three levels";
  le32(ix, child + get16(ix, child + 2), root);
  expect_refused({"loop", nullptr, "deeper than"}, "WORDS.NTX", table, ix, [&] {
    ws.open_table("WORDS.DIA");
    ws.open_index("WORDS.NTX");
    ws.go_top();
  });
  const auto faults = check(ws, "WORDS.NTX", "WORDS.DIA");
  ASSERT_FALSE(faults.empty());
  EXPECT_NE(faults[0].find("reached twice"), std::string::npos) << faults[0];
}

INSTANTIATE_TEST_SUITE_P(SharedAndExclusive, DamagedInput, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Exclusive" : "Shared"; });

}  // namespace
}  // namespace vorna::table::testing
