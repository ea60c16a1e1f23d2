// Damaged tables and indexes: a clear TableError naming the file and the
// fault, and not one byte of either file written.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "table/tests/table_fixture.h"

namespace vorna::table::testing {
namespace {

// A message a user reads: a Russian sentence, not the layer's English. Names
// of fields and formats (WORD, dBASE III) and the paths of files in `folder`
// may stand in it; English words, which carry lower-case letters, may not.
::testing::AssertionResult russian(std::string text, const std::filesystem::path& folder) {
  // Paths are cut out first, in both spellings, since on Windows they differ in the separator and
  // a folder name may hold lower-case letters. The folder must not be empty: an empty string is
  // found at 0 each time and the loop would not end.
  for (const std::string& path : {folder.string(), folder.generic_string()})
    for (std::size_t at; (at = text.find(path)) != std::string::npos;) text.erase(at, path.size());
  // In UTF-8 the lead bytes D0 and D1 cover U+0400 to U+047F, which takes in the Russian letters.
  if (text.size() < 2 || static_cast<unsigned char>(text[0]) < 0xD0 || static_cast<unsigned char>(text[0]) > 0xD1)
    return ::testing::AssertionFailure() << "does not begin with a Cyrillic letter: " << text;
  // Two lower-case Latin letters side by side count as a word, so dBASE passes with its lone d and
  // "file" does not.
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (std::islower(static_cast<unsigned char>(text[i])) && std::islower(static_cast<unsigned char>(text[i + 1])))
      return ::testing::AssertionFailure() << "holds Latin words: " << text;
  return ::testing::AssertionSuccess();
}

// `apply` edits a copy of the sound bytes. expect_refused does not call it, so it may be null when
// the caller has done the damage itself.
struct Damage {
  const char* what;
  std::function<void(Bytes&)> apply;
  const char* fault;  // part of the error text
};

// The parameter is the exclusive mode. build() makes the files in exclusive mode and switches to
// the parameter only afterwards, so the damaged files are met in both modes.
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
    // M comes from 1022 / (100 + 10) - 1 = 8. A root of 8 keys over nine leaves of 8 holds 80, so
    // 100 keys need a third level, which the loop test relies on.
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
      EXPECT_TRUE(russian(e.error(), dir.path()));
      EXPECT_EQ(std::filesystem::path(e.file()).filename(), file) << e.what();
      EXPECT_NE(std::string(e.what()).find(e.file()), std::string::npos) << e.what();
    }
    // Closed before the comparison, so that a write made on closing would show too.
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
  // The sound header is 97 bytes: 32, then two 32-byte descriptors, then the end mark at 96. A
  // record is 107 bytes. Where the end mark is overwritten, a header length of 96 ends right after
  // the second descriptor, while 120 leaves a third one, from 96 to 128, sticking out. The cut
  // file keeps 99 whole records and 50 bytes of the last. In the first descriptor, at 32, the name
  // takes 11 bytes, the type is at 11 and the width at 16.
  const Damage cases[] = {
      {"empty file", [](Bytes& b) { b.clear(); }, "файл короче заголовка таблицы"},
      {"short header", [](Bytes& b) { b.resize(20); }, "файл короче заголовка таблицы"},
      {"not dBASE III", [](Bytes& b) { b[0] = 0x30; }, "это не таблица dBASE III"},
      {"header length too small", [](Bytes& b) { le16(b, 8, 40); }, "слишком мала"},
      {"header length beyond the file", [](Bytes& b) { le16(b, 8, 60000); }, "больше самого файла"},
      {"record length", [](Bytes& b) { le16(b, 10, 99); }, "длина записи 99 не равна"},
      {"no end of descriptors", [](Bytes& b) { b[96] = 'X'; le16(b, 8, 96); }, "нет метки конца"},
      {"descriptor past the header", [](Bytes& b) { b[96] = 'X'; le16(b, 8, 120); }, "выходит за длину заголовка"},
      {"record count", [](Bytes& b) { le32(b, 4, 1000); }, "в заголовке 1000 записей"},
      {"file cut inside a record", [](Bytes& b) { b.resize(97 + 99 * 107 + 50); }, "в заголовке 100 записей"},
      {"нулевой ширины", [](Bytes& b) { b[32 + 16] = 0; }, "нулевой ширины"},
      {"неизвестного типа", [](Bytes& b) { b[32 + 11] = 'X'; }, "неизвестного типа"},
      {"nameless field", [](Bytes& b) { std::memset(b.data() + 32, 0, 11); }, "без имени"},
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
  // An item takes the key length plus 8 bytes, so cases about the key length change both numbers
  // together (300 and 308, 90 and 98) to keep the item size from being at fault as well; 50 alone
  // is wrong, since 100 + 8 = 108. Page offsets must be multiples of 1024 inside the file: 1000
  // breaks the first rule, 1024 * 500 the second. In a page the key count comes first, then 2-byte
  // slots that give where each item starts, so root + 2 is slot 0 and root + 4 is slot 1.
  const Damage cases[] = {
      {"short header", [](Bytes& b) { b.resize(600); }, "страница заголовка обрезана"},
      {"signature", [](Bytes& b) { le16(b, 0, 7); }, "это не индекс NTX"},
      {"длина ключа 0 ", [](Bytes& b) { le16(b, 14, 0); }, "длина ключа 0 "},
      {"длина ключа 300", [](Bytes& b) { le16(b, 14, 300); le16(b, 12, 308); }, "длина ключа 300"},
      {"item size", [](Bytes& b) { le16(b, 12, 50); }, "размер элемента 50"},
      {"keys per page", [](Bytes& b) { le16(b, 18, 200); }, "в страницу не помещаются"},
      {"root not a page", [](Bytes& b) { le32(b, 4, 1000); }, "смещение корневой страницы 1000"},
      {"root outside the file", [](Bytes& b) { le32(b, 4, 1024 * 500); }, "смещение корневой страницы 512000"},
      {"free page not a page", [](Bytes& b) { le32(b, 8, 77); }, "смещение свободной страницы 77"},
      {"no expression", [](Bytes& b) { std::memset(b.data() + 22, 0, 256); }, "нет выражения ключа"},
      {"unknown expression", [](Bytes& b) { std::memcpy(b.data() + 22, "WORDX", 5); }, "неизвестное выражение ключа"},
      {"key size and field width", [](Bytes& b) { le16(b, 14, 90); le16(b, 12, 98); le16(b, 18, 8); }, "не равна ширине"},
      {"too many keys in the root", [root](Bytes& b) { le16(b, root, 9); }, "больше наибольшего для страницы числа 8"},
      {"slot outside the items", [root](Bytes& b) { le16(b, root + 2, 1020); }, "вне мест для элементов"},
      {"slot used twice", [root](Bytes& b) { le16(b, root + 4, get16(b, root + 2)); }, "занято дважды"},
      {"child outside the file",
       [root](Bytes& b) { le32(b, root + get16(b, root + 2), 1024 * 900); }, "за концом файла"},
      {"child not a page", [root](Bytes& b) { le32(b, root + get16(b, root + 2), 1500); }, "не кратное 1024"},
      {"child is the page itself", [root](Bytes& b) { le32(b, root + get16(b, root + 2), root); }, "ссылается сама на себя"},
      {"entry beyond the table",
       [](Bytes& b) {
         // The first leaf's first key: follow child 0 down from the root.
         unsigned at = b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24;
         for (;;) {
           const unsigned item = at + get16(b, at + 2);
           const unsigned child = b[item] | b[item + 1] << 8 | b[item + 2] << 16 | b[item + 3] << 24;
           // Child 0 marks a leaf, where the loop ends; `apply` runs on a sound copy, so it gets
           // there. The record number stands 4 bytes into the item, and 4000 is beyond the table's
           // 100 records.
           if (child == 0) return le32(b, item + 4, 4000);
           at = child;
         }
       },
       "ссылается на запись 4000"},
  };
  for (const auto& d : cases) {
    Bytes ix = index;
    d.apply(ix);
    // Header faults can show on opening the index, but faults inside pages need a read: go_top
    // goes to the first key, and seek looks for one near the other end.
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
  // The new link is a multiple of 1024, lies inside the file and is not the page's own offset, so
  // it passes the rules the cases above break. What ends the descent is its depth, as the expected
  // text says.
  le32(ix, child + get16(ix, child + 2), root);
  expect_refused({"loop", nullptr, "дерево глубже"}, "WORDS.NTX", table, ix, [&] {
    ws.open_table("WORDS.DIA");
    ws.open_index("WORDS.NTX");
    ws.go_top();
  });
  // The looped index is still on disk, as expect_refused has just checked, so the checker reads
  // the same damage.
  const auto faults = check(ws, "WORDS.NTX", "WORDS.DIA");
  ASSERT_FALSE(faults.empty());
  EXPECT_NE(faults[0].find("достижима от корня дважды"), std::string::npos) << faults[0];
}

// Files a user may point VORNA at or leave in the base folder, and requests
// the files refuse: each a TableError whose words are Russian and whose text
// names the file by the path given, of the kind the caller answers.
TEST(UserFacingErrors, RussianAndNamingTheFile) {
  TempFolder dir;
  PosixEnv env;
  const struct Case {
    const char* what;
    std::function<void(Workspace&)> use;
    const char* file;
    TableFault kind;
    const char* fault;
  } cases[] = {
      {"missing table", [](Workspace& ws) { ws.open_table("MISSING.DIA"); }, "MISSING.DIA", TableFault::kSystem,
       "такого файла или папки нет"},
      {"folder in the table's place",
       [&](Workspace& ws) {
         std::filesystem::create_directory(dir / "FOLDER.DIA");
         ws.open_table("FOLDER.DIA");
       },
       "FOLDER.DIA", TableFault::kSystem, "папка, а не файл"},
#ifndef _WIN32
      {"named pipe in the table's place",
       [&](Workspace& ws) {
         // A plain blocking open of a pipe for reading waits until a writer comes, so code that
         // did not notice the pipe could hang here instead of failing.
         ASSERT_EQ(::mkfifo((dir / "PIPE.DIA").c_str(), 0600), 0);
         ws.open_table("PIPE.DIA");
       },
       "PIPE.DIA", TableFault::kSystem, "не обычный файл"},
#endif
      {"empty table file",
       [&](Workspace& ws) {
         write_bytes(dir / "EMPTY.DIA", {});
         ws.open_table("EMPTY.DIA");
       },
       "EMPTY.DIA", TableFault::kDamaged, "короче заголовка"},
      {"missing index",
       [](Workspace& ws) {
         open_words(ws, {"A"});
         ws.open_index("NONE.NTX");
       },
       "NONE.NTX", TableFault::kSystem, "такого файла или папки нет"},
      {"index on a numeric field",
       [](Workspace& ws) {
         open_words(ws, {"A"});
         ws.create_index("N.NTX", "N");
       },
       "N.NTX", TableFault::kRefused, "только символьные ключи"},
      {"number too wide for its field",
       [](Workspace& ws) {
         open_words(ws, {"A"});
         ws.go_top();
         ASSERT_TRUE(ws.rlock());
         // N is 6 wide (107 bytes a record, less the deletion mark and 100 for WORD), and this
         // number has 7 digits.
         ws.put("N", Number{1234567});
       },
       "WORDS.DIA", TableFault::kRefused, "не помещается в числовое поле N"},
      {"unknown field",
       [](Workspace& ws) {
         open_words(ws, {"A"});
         (void)ws.str("NOSUCH");
       },
       "WORDS.DIA", TableFault::kRefused, "нет поля NOSUCH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace ws(env, dir.path());
    try {
      c.use(ws);
      ADD_FAILURE() << "no error";
    } catch (const TableError& e) {
      EXPECT_TRUE(russian(e.error(), dir.path()));
      EXPECT_NE(e.error().find(c.fault), std::string::npos) << e.error();
      EXPECT_EQ(e.kind(), c.kind) << e.what();
      EXPECT_EQ(std::filesystem::path(e.file()), dir / c.file) << e.what();
      EXPECT_NE(std::string(e.what()).find((dir / c.file).string()), std::string::npos) << e.what();
    }
    ws.close_all();
    // Lets the next case create WORDS.DIA anew; closing comes first because Windows does not as a
    // rule delete an open file. When the case made no such table, remove just returns false.
    std::filesystem::remove(dir / "WORDS.DIA");
  }
}

INSTANTIATE_TEST_SUITE_P(SharedAndExclusive, DamagedInput, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Exclusive" : "Shared"; });

}  // namespace
}  // namespace vorna::table::testing
