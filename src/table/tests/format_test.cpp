// Byte-level checks: a written table and index against bytes worked out by
// hand from the published layouts, and reading of layouts this layer never
// writes itself (permuted item slots, an extra header byte).
#include <gtest/gtest.h>

#include <cstring>

#include "table/testing/fault_env.h"
#include "table/tests/fixed_clock_env.h"
#include "table/tests/table_fixture.h"

namespace vorna::table::testing {
namespace {

void text(Bytes& b, std::size_t at, const std::string& s) { std::memcpy(b.data() + at, s.data(), s.size()); }

// Today is always 15 March 2024 here, so the header date is known.
constexpr LocalTime kToday{2024, 3, 15, 12, 0, 0, 0};

// WORD C 5, N N 3, records CAT(1) ANT(2) BEE(3).
Bytes expected_table() {
  Bytes b(97 + 3 * 9 + 1, 0);
  b[0] = 0x03;
  b[1] = 124;  // 2024 - 1900
  b[2] = 3;
  b[3] = 15;
  le32(b, 4, 3);
  le16(b, 8, 97);  // 32 + 2 * 32 + 1
  le16(b, 10, 9);  // 1 + 5 + 3
  text(b, 32, "WORD");
  b[32 + 11] = 'C';
  b[32 + 16] = 5;
  text(b, 64, "N");
  b[64 + 11] = 'N';
  b[64 + 16] = 3;
  b[96] = 0x0D;
  text(b, 97, " CAT    1");
  text(b, 106, " ANT    2");
  text(b, 115, " BEE    3");
  b[124] = 0x1A;
  return b;
}

// Key size 5: M = 1022 / 15 - 1 = 67, odd, so 66; the offset table has 67
// entries and the item slots start at 2 + 2 * 67 = 136, 13 bytes each.
Bytes expected_index(unsigned version) {
  Bytes b(2048, 0);
  le16(b, 0, 6);
  le16(b, 2, version);
  le32(b, 4, 1024);
  le32(b, 8, 0);
  le16(b, 12, 13);
  le16(b, 14, 5);
  le16(b, 16, 0);
  le16(b, 18, 66);
  le16(b, 20, 33);
  text(b, 22, "WORD");
  const std::size_t p = 1024;
  le16(b, p, 3);
  // Built with ANT, CAT in slots 0 and 1 (slot 2 the right child); BEE came
  // later and went into the spare slot 3, its offset moved into place 1.
  const unsigned slot_order[] = {0, 3, 1, 2};
  for (unsigned i = 0; i < 67; ++i) le16(b, p + 2 + 2 * i, 136 + 13 * (i < 4 ? slot_order[i] : i));
  le32(b, p + 136 + 0 * 13 + 4, 2);
  text(b, p + 136 + 0 * 13 + 8, "ANT  ");
  le32(b, p + 136 + 1 * 13 + 4, 1);
  text(b, p + 136 + 1 * 13 + 8, "CAT  ");
  le32(b, p + 136 + 3 * 13 + 4, 3);
  text(b, p + 136 + 3 * 13 + 8, "BEE  ");
  return b;
}

class Format : public ::testing::TestWithParam<bool> {};

TEST_P(Format, TableAndIndexBytesMatchTheLayouts) {
  const bool exclusive = GetParam();
  TempFolder dir;
  FixedClockEnv env{kToday};
  {
    Workspace ws(env, dir.path());
    ws.set_exclusive(exclusive);
    create_table(env, dir / "WORDS.DIA", {{"WORD", 'C', 5, 0}, {"N", 'N', 3, 0}});
    ws.open_table("WORDS.DIA");
    add_words(ws, {"CAT", "ANT"});
    ws.create_index("WORDS.NTX", "WORD");
    add_words(ws, {"BEE"});
  }
  EXPECT_EQ(file_bytes(dir / "WORDS.DIA"), expected_table());
  // One bump of the version counter: shared, the new record's key goes in
  // once, at its commit (no blank key first); exclusive, one for the whole
  // opening.
  EXPECT_EQ(file_bytes(dir / "WORDS.NTX"), expected_index(1));
}

// The header's count and date are those of the last record appended, after
// an unlock and after closing, however late the close comes; opened
// exclusively they are written once for a run of appends, and a failure of
// that write still reaches the caller.
TEST_P(Format, HeaderStampFollowsTheLastAppend) {
  TempFolder dir;
  FixedClockEnv clock{kToday};
  FaultEnv env(clock);
  Workspace ws(env, dir.path());
  ws.set_exclusive(GetParam());
  create_table(env, dir / "WORDS.DIA", {{"WORD", 'C', 5, 0}, {"N", 'N', 3, 0}});
  ws.open_table("WORDS.DIA");
  auto stamp = [&] {
    const Bytes b = file_bytes(dir / "WORDS.DIA");
    return std::vector<unsigned>{b[1], b[2], b[3], get32(b, 4)};
  };
  add_words(ws, {"CAT", "ANT"});
  EXPECT_EQ(stamp(), (std::vector<unsigned>{124, 3, 15, 2}));
  clock.time.day = 16;
  ASSERT_TRUE(ws.append_blank());
  ws.put("WORD", "BEE");
  ws.go_top();  // writes the record and its key
  clock.time.day = 17;  // closing later changes nothing
  ws.close_all();
  EXPECT_EQ(stamp(), (std::vector<unsigned>{124, 3, 16, 3}));

  ws.open_table("WORDS.DIA");
  ASSERT_TRUE(ws.append_blank());
  ws.put("WORD", "DOG");
  ws.go_top();  // writes the record and its key
  // Exclusive: the only write left is the header's; shared: it is done.
  env.fail(FaultEnv::Op::kWrite, 1);
  if (GetParam()) {
    EXPECT_THROW(ws.close_all(), TableError);
  } else {
    ws.close_all();
    EXPECT_EQ(stamp(), (std::vector<unsigned>{124, 3, 17, 4}));
  }
}

TEST_P(Format, ReadsWhatOtherWritersMayWrite) {
  TempFolder dir;
  PosixEnv env;
  // A table whose header carries one extra 0x00 after the terminator.
  Bytes t = expected_table();
  le16(t, 8, 98);
  t.insert(t.begin() + 97, 0x00);
  write_bytes(dir / "WORDS.DIA", t);
  // An index whose items sit in reversed slots.
  Bytes ix = expected_index(7);
  const std::size_t p = 1024;
  le16(ix, p, 3);
  Bytes slots(4 * 13, 0);
  const std::pair<unsigned, std::string> keys[] = {{2, "ANT  "}, {3, "BEE  "}, {1, "CAT  "}};
  for (unsigned i = 0; i < 67; ++i) le16(ix, p + 2 + 2 * i, 136 + 13 * (66 - i));
  std::memset(ix.data() + p + 136, 0, 67 * 13);
  for (unsigned i = 0; i < 3; ++i) {
    le32(ix, p + 136 + (66 - i) * 13 + 4, keys[i].first);
    text(ix, p + 136 + (66 - i) * 13 + 8, keys[i].second);
  }
  write_bytes(dir / "WORDS.NTX", ix);

  Workspace ws(env, dir.path());
  ws.set_exclusive(GetParam());
  ws.open_table("WORDS.DIA");
  EXPECT_EQ(ws.reccount(), 3u);
  ws.go_to(2);
  EXPECT_EQ(ws.str("WORD"), "ANT  ");
  ws.open_index("WORDS.NTX");
  std::string order;
  for (ws.go_top(); !ws.eof(); ws.skip(1)) order += ws.str("WORD");
  EXPECT_EQ(order, "ANT  BEE  CAT  ");
  add_words(ws, {"BAT"});
  ws.close_all();
  EXPECT_EQ(check(ws, "WORDS.NTX", "WORDS.DIA"), std::vector<std::string>{});
  EXPECT_EQ(file_bytes(dir / "WORDS.DIA")[0x61], 0x00);  // the extra byte kept
}

TEST_P(Format, EmptyTableAndEmptyIndex) {
  TempFolder dir;
  FixedClockEnv env{kToday};
  create_table(env, dir / "E.DIA", {{"K", 'C', 1, 0}});
  Bytes t(32 + 32 + 1 + 1, 0);
  t[0] = 3;
  t[1] = 124;
  t[2] = 3;
  t[3] = 15;
  le16(t, 8, 65);
  le16(t, 10, 2);
  t[32] = 'K';
  t[43] = 'C';
  t[48] = 1;
  t[64] = 0x0D;
  t[65] = 0x1A;
  EXPECT_EQ(file_bytes(dir / "E.DIA"), t);

  Workspace ws(env, dir.path());
  ws.set_exclusive(GetParam());
  ws.open_table("E.DIA");
  ws.create_index("E.NTX", "K");
  const Bytes ix = file_bytes(dir / "E.NTX");
  ASSERT_EQ(ix.size(), 2048u);
  // Key size 1: M = 1022 / 11 - 1 = 91, odd, so 90.
  EXPECT_EQ(ix[18] | ix[19] << 8, 90);
  EXPECT_EQ(ix[20] | ix[21] << 8, 45);
  EXPECT_EQ(ix[1024] | ix[1025] << 8, 0);                   // no keys
  EXPECT_EQ(ix[1026] | ix[1027] << 8, 2 + 2 * 91);          // first slot
  EXPECT_EQ(ix[1028] | ix[1029] << 8, 2 + 2 * 91 + 9);      // consecutive
  ws.seek("");
  EXPECT_FALSE(ws.found());
  EXPECT_TRUE(ws.eof());
}

TEST(FormatRules, NewTablesRefuseBadFields) {
  TempFolder dir;
  PosixEnv env;
  const std::vector<std::vector<FieldInfo>> bad = {
      {},
      {{"lower", 'C', 3, 0}},
      {{"TOOLONGNAME", 'C', 3, 0}},
      {{"A", 'D', 8, 0}},
      {{"A", 'C', 0, 0}},
      {{"A", 'C', 256, 0}},
      {{"A", 'C', 3, 0}, {"A", 'N', 3, 0}},
      {{"A", 'C', 3, 1}},
  };
  for (const auto& fields : bad) {
    EXPECT_THROW(create_table(env, dir / "BAD.DIA", fields), TableError);
    EXPECT_FALSE(std::filesystem::exists(dir / "BAD.DIA"));
  }
}

INSTANTIATE_TEST_SUITE_P(SharedAndExclusive, Format, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Exclusive" : "Shared"; });

}  // namespace
}  // namespace vorna::table::testing
