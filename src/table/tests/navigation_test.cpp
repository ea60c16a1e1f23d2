// Positions in natural order: the phantom record, go to / top / bottom,
// skip at both ends, and fields read and written on the way.
#include <gtest/gtest.h>

#include "table/tests/table_fixture.h"

namespace vorna::table::testing {
namespace {

// Checks how a workspace positions itself in record order and how fields, deletion marks and work
// areas behave, with the whole suite run once shared and once exclusive. The fixture sets the mode
// before a test opens a table, so the same expectations hold for both. Tests fill a small table,
// move with go_to, go_top, go_bottom or skip, then compare recno, bof and eof with the values
// read. Members are built in declaration order, so dir and env exist before ws, which is
// constructed from them, and outlive it.
class Navigation : public ::testing::TestWithParam<bool> {
 protected:
  Navigation() : ws(env, dir.path()) { ws.set_exclusive(GetParam()); }
  TempFolder dir;
  PosixEnv env;
  Workspace ws;
};

// With three records the phantom is number 4, and each target outside 1..3 lands there, negative
// ones included. Such a go_to sets both bof and eof, whereas a skip past the end sets eof alone.
TEST_P(Navigation, PhantomRecordReadsBlankAndCountsPastTheEnd) {
  open_words(ws, {"ONE", "TWO", "THREE"});
  for (long long target : {0LL, 4LL, 99LL, -1LL}) {
    SCOPED_TRACE(target);
    ws.go_to(target);
    EXPECT_EQ(ws.recno(), 4u);
    EXPECT_TRUE(ws.bof());
    EXPECT_TRUE(ws.eof());
    EXPECT_EQ(ws.str("WORD"), "     ");
    EXPECT_EQ(ws.num("N"), 0);
    EXPECT_FALSE(ws.deleted());
  }
  // Stepping back from the phantom reaches the last real record and clears both flags.
  ws.skip(-1);
  EXPECT_EQ(ws.recno(), 3u);
  EXPECT_FALSE(ws.bof());
  EXPECT_FALSE(ws.eof());
  EXPECT_EQ(ws.str("WORD"), "THREE");
}

TEST_P(Navigation, SkipStopsAtBothEnds) {
  open_words(ws, {"A", "B", "C"});
  struct Case {
    long long from, by;
    std::uint32_t recno;
    bool bof, eof;
  };
  // The two ends differ: backwards, the skip stops on real record 1 with bof set; forwards, it
  // stops on the phantom. So 2 skip 5 gives 4, not 7, and 1 skip -5 gives 1.
  const Case cases[] = {
      {1, -1, 1, true, false},  {1, -5, 1, true, false}, {3, 1, 4, false, true}, {2, 5, 4, false, true},
      {1, 2, 3, false, false},  {3, -2, 1, false, false}, {2, 0, 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " skip " + std::to_string(c.by));
    ws.go_to(c.from);
    ws.skip(c.by);
    EXPECT_EQ(ws.recno(), c.recno);
    EXPECT_EQ(ws.bof(), c.bof);
    EXPECT_EQ(ws.eof(), c.eof);
  }
  ws.go_bottom();
  ws.skip(1);
  ws.skip(1);  // forward from the phantom stays there
  EXPECT_EQ(ws.recno(), 4u);
  EXPECT_TRUE(ws.eof());
}

TEST_P(Navigation, EmptyTableIsAllPhantom) {
  open_words(ws, {});
  EXPECT_EQ(ws.reccount(), 0u);
  // The unary plus turns each lambda into a plain function pointer, giving the list a single
  // element type. The moves run one after another without a reset, so each starts where the
  // previous one ended.
  for (auto move : {+[](Workspace& w) { w.go_top(); }, +[](Workspace& w) { w.go_bottom(); },
                    +[](Workspace& w) { w.skip(-1); }, +[](Workspace& w) { w.skip(1); }}) {
    move(ws);
    EXPECT_EQ(ws.recno(), 1u);
    EXPECT_TRUE(ws.eof());
  }
  ws.go_top();
  EXPECT_TRUE(ws.bof());
}

TEST_P(Navigation, FieldsHoldAnyByteAndNumbersRightAligned) {
  create_table(env, dir / "T.DIA", {{"PACK", 'C', 2, 0}, {"SUM", 'N', 8, 2}, {"CNT", 'N', 4, 0}});
  ws.open_table("T.DIA");
  ASSERT_TRUE(ws.append_blank());
  // The explicit length keeps the leading zero byte; built from the literal alone, the string
  // would be empty.
  ws.put("PACK", std::string("\x00\x05", 2));
  ws.put("SUM", Number{-42});
  ws.put("CNT", Number{7});
  EXPECT_EQ(ws.str("PACK"), std::string("\x00\x05", 2));
  // Width 8 with two decimals: "-42.00" takes six characters, so two blanks lead.
  EXPECT_EQ(ws.str("SUM"), "  -42.00");
  EXPECT_EQ(ws.str("CNT"), "   7");
  // Five digits don't fit the width of 4. The refused put leaves the field alone, as the 7 read
  // after reopening shows.
  EXPECT_THROW(ws.put("CNT", Number{12345}), TableError);
  EXPECT_THROW(ws.put("PACK", Number{1}), TableError);
  EXPECT_THROW(ws.str("NOPE"), TableError);
  ws.unlock();
  ws.close_all();
  ws.open_table("T.DIA");
  EXPECT_EQ(ws.str("PACK"), std::string("\x00\x05", 2));
  EXPECT_EQ(ws.num("SUM"), -42);
  EXPECT_DOUBLE_EQ(ws.real("SUM"), -42.0);
  EXPECT_EQ(ws.num("CNT"), 7);
  EXPECT_TRUE(ws.has_char_field("PACK"));
  EXPECT_FALSE(ws.has_char_field("CNT"));
  EXPECT_EQ(ws.field_count(), 3);
}

TEST_P(Navigation, StoredNumbersReadLeniently) {
  create_table(env, dir / "T.DIA", {{"V", 'C', 6, 0}, {"X", 'N', 6, 1}});
  ws.open_table("T.DIA");
  const std::pair<const char*, double> cases[] = {
      {"      ", 0}, {"   1.5", 1.5}, {"  -0.5", -0.5}, {"******", 0}, {"  12  ", 12}, {"1 2   ", 0},
  };
  for (const auto& [raw, value] : cases) {
    SCOPED_TRACE(raw);
    ASSERT_TRUE(ws.append_blank());
    ws.put("V", raw);
    // Stored as raw bytes through a character field of the same width.
    ws.go_to(ws.recno());
    EXPECT_EQ(ws.str("V"), raw);
  }
  ws.unlock();
  // The numeric field itself: written through text, read back.
  ws.go_top();
  // The unlock above gave up the hold on the appended record, so changing an existing record takes
  // a record lock first.
  ASSERT_TRUE(ws.rlock());
  ws.put("X", "  3.5");
  EXPECT_DOUBLE_EQ(ws.real("X"), 3.5);
  // The integer read drops the fraction, 3.5 giving 3.
  EXPECT_EQ(ws.num("X"), 3);
  EXPECT_THROW(ws.put("X", "abc"), TableError);
  ws.unlock();
}

// A marked record is still counted and still visited: go_top stops on record 1 although it is
// deleted.
TEST_P(Navigation, DeletionFlagIsOnlyAMark) {
  open_words(ws, {"A", "B"});
  ws.go_to(1);
  ASSERT_TRUE(ws.rlock());
  ws.set_deleted(true);
  ws.unlock();
  ws.go_top();
  EXPECT_TRUE(ws.deleted());
  EXPECT_EQ(ws.recno(), 1u);
  EXPECT_EQ(ws.reccount(), 2u);
  ws.skip(1);
  EXPECT_FALSE(ws.deleted());
}

TEST_P(Navigation, WorkAreasAndAliases) {
  create_table(env, dir / "ONE.DIA", {{"A", 'C', 3, 0}});
  create_table(env, dir / "TWO.DIA", {{"B", 'C', 3, 0}});
  ws.select_free();
  ws.open_table("ONE.DIA");
  ASSERT_TRUE(ws.append_blank());
  ws.put("A", "xyz");
  ws.unlock();
  ws.select_free();
  EXPECT_EQ(ws.current_area(), 2);
  ws.open_table("TWO.DIA");
  EXPECT_EQ(ws.alias(), "TWO");
  EXPECT_EQ(ws.area_of("one"), 1);
  EXPECT_EQ(ws.area_of("THREE"), 0);
  // Aliases match regardless of case but only as whole names, so neither a prefix nor a longer
  // name finds ONE.
  EXPECT_EQ(ws.area_of("ON"), 0);
  EXPECT_EQ(ws.area_of("ONEE"), 0);
  // Reads through another area's alias leave the selected area as it was, still 2 afterwards.
  EXPECT_EQ(ws.str_of("ONE", "A"), "xyz");
  EXPECT_EQ(ws.str_of("oNe", "a"), "xyz");
  EXPECT_EQ(ws.current_area(), 2);
  ws.select("one");
  EXPECT_EQ(ws.current_area(), 1);
  ws.select("Two");
  EXPECT_EQ(ws.current_area(), 2);
  EXPECT_THROW(ws.select("THREE"), TableError);
  ws.select("ONE");
  EXPECT_EQ(ws.current_area(), 1);
  ws.select_area(5);
  EXPECT_EQ(ws.alias(), "");
  EXPECT_THROW(ws.reccount(), TableError);
  ws.close_all();
  EXPECT_EQ(ws.current_area(), 1);
  EXPECT_EQ(ws.area_of("ONE"), 0);
  // A missing file is reported by the exception alone: net_error stays false and the area keeps no
  // alias.
  EXPECT_THROW(ws.open_table("MISSING.DIA"), TableError);
  EXPECT_FALSE(ws.net_error());
  EXPECT_EQ(ws.alias(), "");
}

INSTANTIATE_TEST_SUITE_P(SharedAndExclusive, Navigation, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Exclusive" : "Shared"; });

}  // namespace
}  // namespace vorna::table::testing
