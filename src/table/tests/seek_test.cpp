// Seeks and movement in index order, and indexes kept current by appends and
// field writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "table/tests/table_fixture.h"

namespace vorna::table::testing {
namespace {

// CP866 capitals: А 0x80, Б 0x81, В 0x82, Г 0x83, Д 0x84, Я 0x9F.
const std::string kABV = "\x80\x81\x82", kAG = "\x80\x83", kAB = "\x80\x81", kABD = "\x80\x81\x84",
                  kYaYaYa = "\x9F\x9F\x9F";

class Seek : public ::testing::TestWithParam<bool> {
 protected:
  Seek() : ws(env, dir.path()) { ws.set_exclusive(GetParam()); }
  TempFolder dir;
  PosixEnv env;
  Workspace ws;
};

TEST_P(Seek, PartialKeysAndSoftSeek) {
  open_words(ws, {kAG, kABV});
  ws.create_index("WORDS.NTX", "WORD");
  struct Case {
    std::string key;
    bool soft;
    std::uint32_t recno;
    bool found, eof;
  };
  const Case cases[] = {
      {"", false, 2, true, false},               // empty: first key
      {kAB, false, 2, true, false},              // prefix of АБВ
      {kABD, true, 1, false, false},             // soft: next greater is АГ
      {kABD, false, 3, false, true},             // hard: phantom
      {kYaYaYa, true, 3, false, true},           // above every key
      {kAG + "   ", false, 1, true, false},      // padded to the key length
      {kAG + "    XYZ", false, 1, true, false},  // longer than the key: cut
      {kAG + "  X", false, 3, false, true},      // differs inside the key length
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ws.set_soft_seek(c.soft);
    ws.seek(c.key);
    EXPECT_EQ(ws.recno(), c.recno);
    EXPECT_EQ(ws.found(), c.found);
    EXPECT_EQ(ws.eof(), c.eof);
  }
}

TEST_P(Seek, EqualKeysFollowRecordNumbers) {
  open_words(ws, {"B", "A", "B", "A", "B"});
  ws.create_index("WORDS.NTX", "WORD");
  ws.seek("B");
  std::vector<std::uint32_t> seen;
  while (!ws.eof() && ws.str("WORD") == "B    ") {
    seen.push_back(ws.recno());
    ws.skip(1);
  }
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 3, 5}));
  ws.go_top();
  EXPECT_EQ(ws.recno(), 2u);
  ws.skip(-1);
  EXPECT_EQ(ws.recno(), 2u);
  EXPECT_TRUE(ws.bof());
  ws.go_bottom();
  EXPECT_EQ(ws.recno(), 5u);
  ws.skip(1);
  EXPECT_TRUE(ws.eof());
  ws.skip(-2);
  EXPECT_EQ(ws.recno(), 3u);
}

// The number's stored text as a key: an index whose key a change of WORD
// leaves alone (an index on the numeric field itself is refused).
KeyFunction number_text() {
  return [](const RecordView& r) { return std::string(r.field("N")); };
}

TEST_P(Seek, IndexFollowsAppendsAndKeyChanges) {
  open_words(ws, {"DOG", "CAT"});
  ws.register_key_function("NTEXT()", number_text());
  ws.create_index("WORDS.NTX", "WORD");
  ws.create_index("NUM.NTX", "NTEXT()");
  ws.clear_indexes();
  ws.open_index("WORDS.NTX");
  ws.open_index("NUM.NTX");
  add_words(ws, {"ANT", "EEL"});
  ws.seek("CAT");
  ASSERT_TRUE(ws.found());
  ASSERT_TRUE(ws.rlock());
  ws.put("WORD", "FOX");
  ws.unlock();
  EXPECT_EQ(ws.recno(), 2u);
  ws.skip(1);  // from FOX's new place
  EXPECT_TRUE(ws.eof());
  ws.seek("CAT");
  EXPECT_FALSE(ws.found());
  ws.seek("FOX");
  EXPECT_EQ(ws.recno(), 2u);
  ws.close_all();
  EXPECT_EQ(check(ws, "WORDS.NTX", "WORDS.DIA"), std::vector<std::string>{});
  EXPECT_EQ(check(ws, "NUM.NTX", "WORDS.DIA", {{"NTEXT()", number_text()}}), std::vector<std::string>{});

  ws.open_table("WORDS.DIA");
  ws.open_index("WORDS.NTX");
  std::string order;
  for (ws.go_top(); !ws.eof(); ws.skip(1)) order += ws.str("WORD").substr(0, 3) + " ";
  EXPECT_EQ(order, "ANT DOG EEL FOX ");
}

TEST_P(Seek, CreateIndexLeavesOnlyTheNewOne) {
  open_words(ws, {"B", "A"});
  ws.create_index("ONE.NTX", "WORD");
  ws.create_index("TWO.NTX", "field->Word");
  ws.clear_indexes();
  ws.open_index("ONE.NTX");
  ws.open_index("TWO.NTX");
  EXPECT_EQ(ws.order(), 1);
  ws.create_index("THREE.NTX", "word");
  EXPECT_EQ(ws.order(), 1);
  EXPECT_THROW(ws.set_order(2), TableError);
  EXPECT_EQ(ws.recno(), 2u);  // at the top of the new order
  ws.set_order(0);
  ws.go_top();
  EXPECT_EQ(ws.recno(), 1u);
}

TEST_P(Seek, KeyFunctionIndex) {
  // The key is the word reversed; its length comes from the blank record.
  auto reversed = [](const RecordView& r) {
    std::string w(r.field("WORD"));
    std::reverse(w.begin(), w.end());
    return w;
  };
  ws.register_key_function("REVERSE()", reversed);
  open_words(ws, {"AB", "BA", "CC"});
  ws.create_index("REV.NTX", "REVERSE()");
  ws.seek("   BA");
  EXPECT_TRUE(ws.found());
  EXPECT_EQ(ws.recno(), 1u);
  add_words(ws, {"ZA"});
  EXPECT_EQ(ws.check_index("REV.NTX"), std::vector<std::string>{});  // commits the last append first
  ws.close_all();
  EXPECT_EQ(check(ws, "REV.NTX", "WORDS.DIA", {{"REVERSE()", reversed}}), std::vector<std::string>{});
  const auto header = file_bytes(dir / "REV.NTX");
  EXPECT_EQ(std::string(header.begin() + 22, header.begin() + 31), "REVERSE()");

  Workspace other(env, dir.path());
  other.open_table("WORDS.DIA");
  EXPECT_THROW(other.open_index("REV.NTX"), TableError);  // not registered there
  EXPECT_THROW(other.create_index("X.NTX", "NOSUCH()"), TableError);
}

TEST_P(Seek, SeekWithoutIndexIsAnError) {
  open_words(ws, {"A"});
  EXPECT_THROW(ws.seek("A"), TableMisuse);
}

INSTANTIATE_TEST_SUITE_P(SharedAndExclusive, Seek, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Exclusive" : "Shared"; });

}  // namespace
}  // namespace vorna::table::testing
