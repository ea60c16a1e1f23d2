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
        // Weights past 32 bits move the table to 64 bits on the way.
        if (round % 4 == 1) w *= 3'000'000'000LL;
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

// raise() against the same reads and writes one by one: excluded, zero and
// out-of-range sentences, repeats within a list, and gains that carry a
// weight past 32 bits halfway through a list.
TEST(WeightTable, RaiseIsTheOneByOneWeighting) {
  std::mt19937_64 rng(777);
  for (const long long big : {0LL, 1LL << 33}) {
    SCOPED_TRACE(big);
    constexpr long n = 300;
    WeightTable fast, slow;
    fast.init(n);
    slow.init(n);
    for (long s = 1; s <= n; s += 7) {
      fast.FSENTW(s, WeightTable::kExcluded);
      slow.FSENTW(s, WeightTable::kExcluded);
    }
    // A gain that depends on the sentence only, as the weighting's does;
    // some are 0 and some large.
    const auto gain = [big](long s) -> long long { return s % 5 == 0 ? 0 : s * 1000 + (s % 11 == 0 ? big : 0); };
    const long last = n - 20;  // the table is longer than the sentences that may gain
    std::vector<std::pair<long, long long>> told_fast, told_slow;
    for (int list = 0; list < 200; ++list) {
      std::vector<long> sentences(1 + rng() % 40);
      for (long& s : sentences) s = static_cast<long>(rng() % (n + 10)) - 3;
      fast.raise(sentences.data(), sentences.size(), last, gain,
                 [&](long s, long long g) { told_fast.emplace_back(s, g); });
      for (const long s : sentences) {
        if (s < 1 || s > last || slow.FSENTR(s) < 0 || gain(s) <= 0) continue;
        slow.FSENTW(s, slow.FSENTR(s) + gain(s));
        told_slow.emplace_back(s, gain(s));
      }
      int fast_bl = 0, fast_i = 0, slow_bl = 0, slow_i = 0;
      ASSERT_EQ(fast.FSENTMAX(fast_bl, fast_i), slow.FSENTMAX(slow_bl, slow_i)) << "list " << list;
      ASSERT_EQ(fast_bl, slow_bl);
      ASSERT_EQ(fast_i, slow_i);
    }
    for (long s = 1; s <= n; ++s) ASSERT_EQ(fast.FSENTR(s), slow.FSENTR(s)) << s;
    EXPECT_EQ(told_fast, told_slow);
    if (big > 0) {
      EXPECT_GT(fast.FSENTR(11), 1LL << 32);  // widened on the way
    }
  }
}

}  // namespace
}  // namespace vorna
