// The B-tree under many inserts, key changes and removals, against a model:
// narrow pages (M = 2) make every split, borrow and merge happen often.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "table/ntx_index.h"
#include "table/page_cache.h"
#include "table/tests/table_fixture.h"

namespace vorna::table::testing {
namespace {

struct Shape {
  unsigned key_width;
  unsigned alphabet;  // letters the keys draw from: few letters, many equal keys
};

class BTree : public ::testing::TestWithParam<std::tuple<Shape, bool>> {};

std::string random_key(std::mt19937& rng, const Shape& s) {
  std::string k(s.key_width, ' ');
  const std::size_t len = 1 + rng() % std::min<unsigned>(4, s.key_width);
  for (std::size_t i = 0; i < len; ++i) k[i] = static_cast<char>('A' + rng() % s.alphabet);
  return k;
}

TEST_P(BTree, AppendsAndKeyChangesKeepTheTreeSound) {
  const auto [shape, exclusive] = GetParam();
  TempFolder dir;
  PosixEnv env;
  // A cache far smaller than the tree: pages are evicted and read back all the time.
  Workspace ws(env, dir.path(), WorkspaceOptions{16});
  ws.set_exclusive(exclusive);
  create_table(env, dir / "T.DIA", {{"K", 'C', shape.key_width, 0}});
  ws.open_table("T.DIA");
  ws.create_index("T.NTX", "K");
  std::mt19937 rng(7);
  std::vector<std::string> model;  // key by record number - 1
  for (int step = 0; step < 1500; ++step) {
    if (model.empty() || rng() % 3 != 0) {
      ASSERT_TRUE(ws.append_blank());
      model.push_back(random_key(rng, shape));
      ws.put("K", model.back());
    } else {
      const std::uint32_t r = 1 + rng() % model.size();
      ws.go_to(r);
      ASSERT_TRUE(ws.rlock());
      model[r - 1] = random_key(rng, shape);
      ws.put("K", model[r - 1]);
    }
  }
  ws.unlock();

  std::multimap<std::string, std::uint32_t> sorted;
  for (std::uint32_t r = 1; r <= model.size(); ++r) sorted.emplace(model[r - 1], r);
  std::vector<std::uint32_t> want, got;
  for (const auto& [k, r] : sorted) want.push_back(r);
  for (ws.go_top(); !ws.eof(); ws.skip(1)) got.push_back(ws.recno());
  EXPECT_EQ(got, want);
  got.clear();
  for (ws.go_bottom(); !ws.bof(); ws.skip(-1)) got.push_back(ws.recno());
  std::reverse(got.begin(), got.end());
  EXPECT_EQ(got, want);

  ws.close_all();
  EXPECT_EQ(check(ws, "T.NTX", "T.DIA"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    PageSizes, BTree,
    ::testing::Combine(::testing::Values(Shape{250, 3}, Shape{100, 4}, Shape{5, 26}), ::testing::Bool()),
    [](const auto& info) {
      return "Key" + std::to_string(std::get<0>(info.param).key_width) +
             (std::get<1>(info.param) ? "Exclusive" : "Shared");
    });

// Removing every key leaves an empty root, every other page on the free
// list, and the next inserts reuse those pages rather than grow the file.
TEST(BTreeRemoval, EmptiesAndReusesPages) {
  TempFolder dir;
  PosixEnv env;
  SortedKeys none;
  none.key_size = 200;  // M = 1022 / 210 - 1 = 3, odd, so 2
  auto ix = NtxIndex::create(env, dir / "X.NTX", "K", none, true, 16);
  ASSERT_EQ(ix->header().max_keys, 2u);
  std::mt19937 rng(3);
  std::vector<std::pair<std::string, std::uint32_t>> items;
  for (std::uint32_t r = 1; r <= 400; ++r) items.emplace_back(std::string(200, static_cast<char>('A' + rng() % 5)), r);
  for (const auto& [k, r] : items) ix->insert(reinterpret_cast<const std::uint8_t*>(k.data()), r);
  const auto full_size = std::filesystem::file_size(dir / "X.NTX");
  for (int round = 0; round < 2; ++round) {
    std::shuffle(items.begin(), items.end(), rng);
    for (const auto& [k, r] : items) ix->remove(reinterpret_cast<const std::uint8_t*>(k.data()), r);
    IndexEntry e;
    EXPECT_FALSE(ix->first(e));
    EXPECT_THROW(ix->remove(reinterpret_cast<const std::uint8_t*>(items[0].first.data()), 1), TableError);
    for (const auto& [k, r] : items) ix->insert(reinterpret_cast<const std::uint8_t*>(k.data()), r);
    EXPECT_EQ(std::filesystem::file_size(dir / "X.NTX"), full_size);
  }
  std::sort(items.begin(), items.end());
  IndexEntry e;
  ASSERT_TRUE(ix->first(e));
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(e.recno, items[i].second);
    if (i + 1 < items.size()) {
      ASSERT_TRUE(ix->next_after(reinterpret_cast<const std::uint8_t*>(e.key.data()), e.recno, e));
    }
  }
}

// A hold finished twice would let go of what it no longer has: the index
// byte and the pages of the hold around it, which another copy could then
// change under it. Refused as the caller's fault; the outer hold keeps the
// index until it ends.
TEST(IndexHolds, FinishedTwiceIsAMisuse) {
  TempFolder dir;
  PosixEnv env;
  SortedKeys none;
  none.key_size = 4;
  auto ix = NtxIndex::create(env, dir / "X.NTX", "K", none, false, 16);
  {
    NtxIndex::Hold outer(*ix);
    {
      NtxIndex::Hold inner(*ix);
      ix->insert(reinterpret_cast<const std::uint8_t*>("AAAA"), 1);
      inner.finish();
      EXPECT_THROW(inner.finish(), TableMisuse);
    }
    EXPECT_TRUE(index_byte_held(dir / "X.NTX")) << "let go under the outer hold";
    outer.finish();
  }
  EXPECT_FALSE(index_byte_held(dir / "X.NTX"));
  IndexEntry e;
  ASSERT_TRUE(ix->first(e));
  EXPECT_EQ(e.recno, 1u);
}

TEST(PageCacheBound, HoldsAtMostItsCapacityAndKeepsRecentPages) {
  PageCache cache(10);
  for (std::uint32_t page = 1; page <= 100; ++page) {
    std::uint8_t* p = cache.add(page * 1024);
    p[0] = static_cast<std::uint8_t>(page);
    ASSERT_NE(cache.find(1024), nullptr) << "a page used at every step stays";
    EXPECT_LE(cache.size(), 10u);
  }
  ASSERT_NE(cache.find(100 * 1024), nullptr);
  EXPECT_EQ(cache.find(100 * 1024)[0], 100);
  EXPECT_EQ(cache.find(2 * 1024), nullptr);
  cache.forget(100 * 1024);
  EXPECT_EQ(cache.find(100 * 1024), nullptr);
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.find(1024), nullptr);
  EXPECT_EQ(PageCache(0).capacity(), PageCache::kMinimumPages);
}

}  // namespace
}  // namespace vorna::table::testing
