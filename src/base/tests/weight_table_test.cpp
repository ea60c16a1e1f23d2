#include "base/weight_table.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vorna {
namespace {

struct Sizing {
  long lastnac;
  std::vector<long> blocks;
};

TEST(WeightTable, BlockSizing) {
  const Sizing cases[] = {
      {0, {4096}},       {1, {1}},          {4095, {4095}},        {4096, {4096}},
      {4097, {4096, 1}}, {8192, {4096, 4096}}, {8193, {4096, 4096, 1}},
  };
  for (const Sizing& s : cases) {
    SCOPED_TRACE(s.lastnac);
    WeightTable t;
    t.init(s.lastnac);
    ASSERT_EQ(t.KOLBL(), static_cast<long>(s.blocks.size()));
    long total = 0;
    for (long b = 1; b <= t.KOLBL(); ++b) {
      EXPECT_EQ(t.block_size(b), s.blocks[b - 1]);
      total += t.block_size(b);
    }
    EXPECT_EQ(t.entries(), total);
    for (long s_no = 1; s_no <= t.entries(); ++s_no) ASSERT_EQ(t.FSENTR(s_no), 0);
  }
}

TEST(WeightTable, SentenceToBlockMapping) {
  WeightTable t;
  t.init(4097);
  // Sentence 4097 is entry 1 of block 2; sentence 4096 entry 4096 of block 1.
  EXPECT_TRUE(t.FSENTW(4096, 5));
  EXPECT_TRUE(t.FSENTW(4097, 9));
  int pbl = 0, pi = 0;
  EXPECT_EQ(t.FSENTMAX(pbl, pi), 4097);
  EXPECT_EQ(pbl, 1);
  EXPECT_EQ(pi, 4096);
  t.FSENTW(4097, 1);
  EXPECT_EQ(t.FSENTMAX(pbl, pi), 4096);
  EXPECT_EQ(t.FSENTR(4096), 5);
  EXPECT_EQ(t.FSENTR(4097), 1);
}

TEST(WeightTable, OutsideTheTable) {
  WeightTable t;
  t.init(10);
  EXPECT_FALSE(t.FSENTW(0, 5));
  EXPECT_FALSE(t.FSENTW(11, 5));
  EXPECT_EQ(t.FSENTR(11), 0);
  EXPECT_EQ(t.FSENTR(-3), 0);
}

// The plain block-by-block scan that FSENTMAX must agree with, tie rules included.
long reference_scan(const WeightTable& t, int& PIBLMAX, int& PIMAX) {
  long long MAX = 0;
  int IMAX = 1, IBLMAX = 1;
  for (long b = 1; b <= t.KOLBL(); ++b) {
    for (long i = 1; i <= t.block_size(b); ++i) {
      const long long v = t.FSENTR((b - 1) * 4096 + i);
      if (v >= MAX) {
        MAX = v;
        PIMAX = IMAX;
        IMAX = static_cast<int>(i);
        PIBLMAX = IBLMAX;
        IBLMAX = static_cast<int>(b);
      }
    }
  }
  return (IBLMAX - 1) * 4096L + IMAX;
}

struct TieCase {
  const char* name;
  std::vector<long long> weights;  // sentences 1.. (the table is sized to fit)
  long result;
  int piblmax, pimax;  // runner-up; the previous search left 9, 9
};

TEST(WeightTable, TieRules) {
  constexpr long long X = WeightTable::kExcluded;
  const TieCase cases[] = {
      {"all zero: the last entry wins", {0, 0, 0}, 3, 1, 2},
      {"single update keeps the start value", {5, 0, 3}, 1, 1, 1},
      {"equal greatest: the higher number", {7, 7, X}, 2, 1, 1},
      {"nothing 0 or more: 1, runner-up untouched", {X, -1, X}, 1, 9, 9},
      {"runner-up is the previous tie", {-5, 3, 2, 3}, 4, 1, 2},
      {"runner-up is the last of the earlier best", {1, 2, -1, 2, 1, 5}, 6, 1, 4},
      {"negative before the winner: start value", {-1, -1, 4}, 3, 1, 1},
      {"zero counts", {X, 0, X}, 2, 1, 1},
  };
  for (const TieCase& c : cases) {
    SCOPED_TRACE(c.name);
    WeightTable t;
    t.init(static_cast<long>(c.weights.size()));
    for (std::size_t i = 0; i < c.weights.size(); ++i) t.FSENTW(static_cast<long>(i + 1), c.weights[i]);
    int pbl = 9, pi = 9;
    EXPECT_EQ(t.FSENTMAX(pbl, pi), c.result);
    EXPECT_EQ(pbl, c.piblmax);
    EXPECT_EQ(pi, c.pimax);
  }
}

TEST(WeightTable, EmptyBaseSearchesItsOneBlock) {
  WeightTable t;
  t.init(0);
  int pbl = 0, pi = 0;
  EXPECT_EQ(t.FSENTMAX(pbl, pi), 4096);
  EXPECT_EQ(pbl, 1);
  EXPECT_EQ(pi, 4095);
}

// The fast search against the literal scan, over block edges and weight
// mixes that make ties, exclusions and runners-up in other blocks likely.
TEST(WeightTable, MatchesTheLiteralScan) {
  std::mt19937_64 rng(12345);
  for (long n : {1L, 2L, 7L, 4095L, 4096L, 4097L, 8192L, 8193L, 12000L}) {
    for (int round = 0; round < 40; ++round) {
      WeightTable t;
      t.init(n);
      const int spread = 1 + round % 6;      // few distinct values: many ties
      const int excluded_pct = round * 5 % 101;  // up to everything excluded
      for (long s = 1; s <= t.entries(); ++s) {
        long long w = static_cast<long long>(rng() % spread) - (round % 3 == 0 ? spread / 2 : 0);
        if (static_cast<int>(rng() % 100) < excluded_pct) w = WeightTable::kExcluded;
        t.FSENTW(s, w);
      }
      if (round % 7 == 0) t.FSENTW(1 + static_cast<long>(rng() % t.entries()), 1000);
      // Then as the answer choice goes on: the winner taken out, or some
      // weight raised or lowered, and the search again.
      for (int again = 0; again < 4; ++again) {
        int fast_bl = 3, fast_i = 4, ref_bl = 3, ref_i = 4;
        const long fast = t.FSENTMAX(fast_bl, fast_i);
        const long ref = reference_scan(t, ref_bl, ref_i);
        ASSERT_EQ(fast, ref) << "n=" << n << " round=" << round << " again=" << again;
        ASSERT_EQ(fast_bl, ref_bl) << "n=" << n << " round=" << round << " again=" << again;
        ASSERT_EQ(fast_i, ref_i) << "n=" << n << " round=" << round << " again=" << again;
        if (again % 2 == 0) t.FSENTW(fast, WeightTable::kExcluded);
        else t.FSENTW(1 + static_cast<long>(rng() % t.entries()), static_cast<long long>(rng() % (spread + 2)) - 1);
      }
    }
  }
}

}  // namespace
}  // namespace vorna
