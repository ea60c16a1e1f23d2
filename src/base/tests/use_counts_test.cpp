#include "base/use_counts.h"

#include <gtest/gtest.h>

#include "base/tests/test_support.h"

namespace vorna {
namespace {

using testing::BaseFolder;

// The counts as the weighting reads them: from the table, then as this copy
// changes them, across the bounds of the compact forms (never said, a byte,
// the full count) and back.
TEST(UseCounts, ViewReadsEveryCountAsStoredOrSet) {
  BaseFolder base;
  base.append("NSENT.DIA", {{{"KOLISP", "0"}}, {{"KOLISP", "1"}}, {{"KOLISP", "9"}}, {{"KOLISP", "0"}}});
  auto copy = base.opened();
  UseCounts counts;
  counts.reset();
  const auto view = [&] { return counts.all(copy->ws, 4); };
  EXPECT_EQ(view().of(1), 0);
  EXPECT_EQ(view().of(2), 1);
  EXPECT_EQ(view().of(3), 9);
  EXPECT_EQ(view().of(0), 0);  // outside 1..sentences
  EXPECT_EQ(view().of(5), 0);
  EXPECT_EQ(view().of(-1), 0);

  struct Change {
    long sentence, count, reads;
  };
  const Change changes[] = {
      {1, 254, 254}, {1, 255, 255}, {1, 70000, 70000}, {1, 0, 0},
      {3, -5, 0},  // below 0 weighs as 0
      {4, 1, 1},   {2, 0, 0},
  };
  for (const Change& ch : changes) {
    SCOPED_TRACE(ch.count);
    counts.set(ch.sentence, ch.count);
    EXPECT_EQ(view().of(ch.sentence), ch.reads);
  }
}

}  // namespace
}  // namespace vorna
