// Tables served from memory: every seek, move and read answers as the files
// do, and the copy follows the files (a write here drops it; another copy's
// change is taken in at the next refresh).
#include <gtest/gtest.h>

#include <random>

#include "table/tests/table_fixture.h"

namespace vorna::table::testing {
namespace {

namespace fs = std::filesystem;

// Words of one to four letters over a small alphabet, so that equal keys
// and shared beginnings abound, indexed; a tag of one letter, indexed too,
// with even more equal keys; a number N that no index holds.
void make_table(const fs::path& folder, std::mt19937& rng) {
  PosixEnv env;
  Workspace ws(env, folder);
  ws.set_exclusive(true);
  create_table(env, ws.path_of("WORDS.DIA"), {{"WORD", 'C', 4, 0}, {"TAG", 'C', 1, 0}, {"N", 'N', 6, 0}});
  ws.open_table("WORDS.DIA");
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(ws.append_blank());
    std::string w;
    for (std::size_t n = 1 + rng() % 4; n > 0; --n) w += static_cast<char>("AB\x80\x9F"[rng() % 4]);
    ws.put("WORD", w);
    ws.put("TAG", std::string(1, static_cast<char>('A' + rng() % 5)));
    ws.put("N", static_cast<Number>(rng() % 1000));
  }
  ws.unlock();
  ws.create_index("WORDS.NTX", "WORD");
  ws.create_index("WORDT.NTX", "TAG");
}

void open_both_indexes(Workspace& ws) {
  ws.open_table("WORDS.DIA");
  ws.open_index("WORDS.NTX");
  ws.open_index("WORDT.NTX");
}

class MemoryCopy : public ::testing::TestWithParam<bool> {
 protected:
  TempFolder dir;
  PosixEnv env;
};

TEST_P(MemoryCopy, AnswersEveryMoveAsTheFilesDo) {
  std::mt19937 rng(27);
  make_table(dir.path(), rng);
  Workspace files(env, dir.path()), memory(env, dir.path());
  for (Workspace* ws : {&files, &memory}) {
    ws->set_exclusive(false);  // both open the same files
    ws->set_soft_seek(GetParam());
    open_both_indexes(*ws);
  }
  memory.serve_from_memory("words");
  ASSERT_TRUE(memory.served_from_memory("WORDS"));
  ASSERT_FALSE(files.served_from_memory("WORDS"));

  for (int step = 0; step < 4000; ++step) {
    const int op = static_cast<int>(rng() % 7);
    std::string key;
    for (std::size_t n = rng() % 6; n > 0; --n) key += static_cast<char>("AB \x80\x9F"[rng() % 5]);
    const long long by = static_cast<long long>(rng() % 7) - 3;
    const long long to = static_cast<long long>(rng() % 305);
    const int order = static_cast<int>(rng() % 3);
    for (Workspace* ws : {&files, &memory}) {
      switch (op) {
        case 0: case 1: ws->seek(key); break;
        case 2: case 3: ws->skip(by); break;
        case 4: ws->go_top(); break;
        case 5: ws->go_bottom(); break;
        default: ws->go_to(to), ws->set_order(order == 0 ? 1 : order); break;
      }
    }
    SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op) + " key \"" + key + "\" by " +
                 std::to_string(by));
    ASSERT_EQ(memory.recno(), files.recno());
    ASSERT_EQ(memory.bof(), files.bof());
    ASSERT_EQ(memory.eof(), files.eof());
    ASSERT_EQ(memory.found(), files.found());
    ASSERT_EQ(memory.record_view(), files.record_view());
  }
}

TEST_P(MemoryCopy, AWriteHereDropsTheCopyAndTheNextRefreshTakesItAgain) {
  std::mt19937 rng(5);
  make_table(dir.path(), rng);
  Workspace ws(env, dir.path());
  ws.set_exclusive(GetParam());
  open_both_indexes(ws);
  ws.serve_from_memory("WORDS");
  ASSERT_TRUE(ws.served_from_memory("WORDS"));
  ASSERT_TRUE(ws.append_blank());
  EXPECT_FALSE(ws.served_from_memory("WORDS"));
  ws.put("WORD", "ZZZ");
  ws.unlock();
  ws.refresh_memory_copies();
  ASSERT_TRUE(ws.served_from_memory("WORDS"));
  ws.set_order(1);
  ws.seek("ZZZ");
  EXPECT_TRUE(ws.found());
  EXPECT_EQ(ws.recno(), 301u);
}

INSTANTIATE_TEST_SUITE_P(SoftAndHardOrExclusiveAndShared, MemoryCopy, ::testing::Bool());

TEST(MemoryCopyShared, AnotherCopysChangeShowsAfterTheNextRefresh) {
  TempFolder dir;
  PosixEnv env;
  std::mt19937 rng(9);
  make_table(dir.path(), rng);
  Workspace reader(env, dir.path()), writer(env, dir.path());
  for (Workspace* ws : {&reader, &writer}) open_both_indexes(*ws);
  reader.serve_from_memory("WORDS");

  // A new record, and a field of record 1 that no index holds changed.
  ASSERT_TRUE(writer.append_blank());
  writer.put("WORD", "ZZZ");
  writer.unlock();
  writer.go_to(1);
  ASSERT_TRUE(writer.rlock());
  writer.put("N", Number{99});
  writer.unlock();

  reader.set_order(1);
  reader.seek("ZZZ");
  EXPECT_FALSE(reader.found()) << "the copy answers until the turn ends";
  reader.refresh_memory_copies();
  ASSERT_TRUE(reader.served_from_memory("WORDS"));
  reader.seek("ZZZ");
  EXPECT_TRUE(reader.found());
  EXPECT_EQ(reader.recno(), 301u);
  reader.go_to(1);
  EXPECT_EQ(reader.num("N"), 99);
}

TEST(MemoryCopyShared, NothingChangedKeepsTheCopyAndTheFilesUntouched) {
  TempFolder dir;
  PosixEnv env;
  std::mt19937 rng(11);
  make_table(dir.path(), rng);
  const auto before = folder_bytes(dir.path());
  {
    Workspace ws(env, dir.path());
    open_both_indexes(ws);
    ws.serve_from_memory("WORDS");
    for (int turn = 0; turn < 3; ++turn) {
      ws.refresh_memory_copies();
      ASSERT_TRUE(ws.served_from_memory("WORDS"));
      ws.set_order(2);
      ws.go_top();
      while (!ws.eof()) ws.skip(1);
    }
  }
  EXPECT_EQ(folder_bytes(dir.path()), before);
}

}  // namespace
}  // namespace vorna::table::testing
