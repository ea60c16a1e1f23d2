// The record cache of exclusive opens: the cache itself (blocks, eviction,
// written records taken in), then whole tables worked on at random through a
// workspace whose cache is far smaller than the table, against a model of
// what each record must hold; and the rule that shared reads still see what
// another copy wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "table/record_cache.h"
#include "table/tests/table_fixture.h"

namespace vorna::table::testing {
namespace {

TEST(RecordCacheBlocks, FindsWhatWasFilledStoredOrGrown) {
  // 1000-byte records: four to a block; room for two blocks.
  RecordCache cache(1000, 8000);
  ASSERT_EQ(cache.records_per_block(), 4u);
  std::vector<std::uint8_t> rec(1000);
  auto bytes_of = [&](std::uint8_t v) {
    std::fill(rec.begin(), rec.end(), v);
    return rec.data();
  };

  EXPECT_EQ(cache.find(1), nullptr);
  EXPECT_EQ(cache.find(0), nullptr);
  std::uint8_t* block = cache.add(6);  // block of records 5..8, three of them on file
  for (int i = 0; i < 3; ++i) std::memset(block + i * 1000, 5 + i, 1000);
  cache.filled(6, 3);
  ASSERT_NE(cache.find(7), nullptr);
  EXPECT_EQ(cache.find(7)[999], 7);
  EXPECT_EQ(cache.find(8), nullptr);  // not on file when the block was read

  cache.store(6, bytes_of(66));  // a write to a cached record
  EXPECT_EQ(cache.find(6)[0], 66);
  cache.store(8, bytes_of(88));  // an append right after the block's last record
  ASSERT_NE(cache.find(8), nullptr);
  EXPECT_EQ(cache.find(8)[0], 88);
  cache.store(2, bytes_of(22));  // its block is not cached: nothing kept
  EXPECT_EQ(cache.find(2), nullptr);

  // A third block evicts one: the block found since it came in stays.
  cache.add(1);
  cache.filled(1, 4);
  EXPECT_NE(cache.find(5), nullptr);
  cache.add(9);
  cache.filled(9, 1);
  EXPECT_EQ(cache.cached_blocks(), 2u);
  EXPECT_NE(cache.find(9), nullptr);
  EXPECT_NE(cache.find(5), nullptr);
  EXPECT_EQ(cache.find(1), nullptr);

  cache.clear();
  EXPECT_EQ(cache.cached_blocks(), 0u);
  EXPECT_EQ(cache.find(5), nullptr);

  // A block with a gap before a stored record does not take it.
  cache.add(13);
  cache.filled(13, 1);
  cache.store(15, bytes_of(1));
  EXPECT_EQ(cache.find(15), nullptr);
  EXPECT_EQ(cache.find(14), nullptr);
}

// Random reads, writes, appends, deletion marks and skips over a table about
// twenty times the cache; every read is checked against the model, and the
// file, read again without a cache, must hold the model at the end. Also
// with the writes held back and written at random moments.
enum class Opening { kShared, kExclusive, kWriteBack };
class CachedTable : public ::testing::TestWithParam<Opening> {};

TEST_P(CachedTable, AgreesWithAModelUnderRandomWork) {
  const bool exclusive = GetParam() != Opening::kShared;
  const bool write_back = GetParam() == Opening::kWriteBack;
  TempFolder dir;
  PosixEnv env;
  create_table(env, dir / "T.DIA", word_fields(16));  // 1 + 16 + 6 = 23-byte records
  WorkspaceOptions small;
  small.record_cache_bytes = 8192;  // two blocks of 178 records
  std::vector<std::string> model;   // WORD of each record
  std::vector<bool> deleted;
  std::mt19937 rng(7);
  auto word = [&] { return "W" + std::to_string(rng() % 100000); };
  auto padded = [](std::string w) { return w + std::string(16 - w.size(), ' '); };
  {
    Workspace ws(env, dir.path(), small);
    ws.set_exclusive(exclusive);
    ws.open_table("T.DIA");
    if (write_back) ws.set_write_back(true);
    for (int i = 0; i < 3000; ++i) {
      ASSERT_TRUE(ws.append_blank());
      model.push_back(word());
      deleted.push_back(false);
      ws.put("WORD", model.back());
    }
    ws.unlock();
    for (int step = 0; step < 20000; ++step) {
      if (exclusive && step == 10000) {  // emptied: nothing read before may come back
        ws.zap();
        model.clear();
        deleted.clear();
        for (int i = 0; i < 500; ++i) {
          ASSERT_TRUE(ws.append_blank());
          model.push_back(word());
          deleted.push_back(false);
          ws.put("WORD", model.back());
        }
      }
      if (write_back && rng() % 1000 == 0) ws.flush_area();
      const auto r = static_cast<std::uint32_t>(1 + rng() % model.size());
      switch (rng() % 8) {
        case 0: {  // change a record
          ws.go_to(r);
          ASSERT_TRUE(ws.rlock());
          model[r - 1] = word();
          ws.put("WORD", model[r - 1]);
          if (rng() % 4 == 0) {
            deleted[r - 1] = !deleted[r - 1];
            ws.set_deleted(deleted[r - 1]);
          }
          if (rng() % 2) ws.unlock();
          break;
        }
        case 1:  // append
          ASSERT_TRUE(ws.append_blank());
          model.push_back(word());
          deleted.push_back(false);
          ws.put("WORD", model.back());
          break;
        case 2:  // a few steps from here
          ws.go_to(r);
          ws.skip(static_cast<long long>(rng() % 5) - 2);
          if (ws.eof()) {  // past the last record: the blank phantom
            ASSERT_EQ(ws.recno(), model.size() + 1) << "step " << step;
            ASSERT_EQ(ws.str("WORD"), padded("")) << "step " << step;
          } else {
            ASSERT_EQ(ws.str("WORD"), padded(model[ws.recno() - 1])) << "step " << step;
          }
          break;
        case 3: {  // a block of records in one read (whole cache blocks are kept from it)
          const auto n = static_cast<std::uint32_t>(1 + rng() % 400);
          std::vector<std::uint8_t> buf(std::size_t{n} * 23);
          const std::uint32_t got = ws.read_records(r, n, buf.data());
          ASSERT_EQ(got, std::min<std::uint32_t>(n, static_cast<std::uint32_t>(model.size()) - r + 1));
          for (std::uint32_t k = 0; k < got; ++k)
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(buf.data()) + k * 23 + 1, 16), padded(model[r - 1 + k]))
                << "step " << step << " record " << r + k;
          break;
        }
        default:
          ws.go_to(r);
          ASSERT_EQ(ws.str("WORD"), padded(model[r - 1])) << "step " << step << " record " << r;
          ASSERT_EQ(ws.deleted(), deleted[r - 1]) << "step " << step << " record " << r;
          ASSERT_EQ(ws.str("WORD"), padded(model[r - 1]));  // again, from the buffer
      }
    }
    ASSERT_EQ(ws.reccount(), model.size());
  }
  WorkspaceOptions none;
  none.record_cache_bytes = 0;
  Workspace fresh(env, dir.path(), none);
  fresh.open_table("T.DIA");
  ASSERT_EQ(fresh.reccount(), model.size());
  for (std::uint32_t r = 1; r <= model.size(); ++r) {
    fresh.go_to(r);
    ASSERT_EQ(fresh.str("WORD"), padded(model[r - 1])) << "record " << r;
    ASSERT_EQ(fresh.deleted(), deleted[r - 1]) << "record " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(SharedAndExclusive, CachedTable,
                         ::testing::Values(Opening::kShared, Opening::kExclusive, Opening::kWriteBack),
                         [](const auto& info) {
                           return info.param == Opening::kShared      ? "Shared"
                                  : info.param == Opening::kExclusive ? "Exclusive"
                                                                      : "WriteBack";
                         });

// A copy standing on a record it has read sees another copy's change to it
// at its next look, whichever way it looks.
TEST(CachedTableShared, AnotherCopysWriteIsSeenOnTheSameRecord) {
  TempFolder dir;
  PosixEnv env;
  Workspace a(env, dir.path()), b(env, dir.path());
  open_words(a, {"ONE", "TWO", "THREE"});
  b.open_table("WORDS.DIA");
  const std::vector<std::function<void()>> looks = {[&] { a.go_to(2); }, [&] { a.skip(0); },
                                                    [&] { a.go_to(1), a.skip(1); }};
  auto five = [](const std::string& w) { return w + std::string(5 - w.size(), ' '); };
  std::string held = "TWO";
  int n = 0;
  for (const auto& look : looks) {
    a.go_to(2);
    ASSERT_EQ(a.str("WORD"), five(held)) << "before look " << n + 1;  // read, so a copy is held
    b.go_to(2);
    ASSERT_TRUE(b.rlock());
    held = "NEW" + std::to_string(++n);
    b.put("WORD", held);
    b.unlock();
    look();
    EXPECT_EQ(a.str("WORD"), five(held)) << "look " << n;
  }
}

}  // namespace
}  // namespace vorna::table::testing
