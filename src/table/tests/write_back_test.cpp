// Writes held back in memory (an exclusive table and its index): the files
// do not change until the flush, this copy reads what it wrote meanwhile,
// and after the flush the files hold exactly what writing through would
// have left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table/create_table.h"
#include "table/tests/fixed_clock_env.h"
#include "table/tests/table_fixture.h"
#include "table/tests/temp_folder.h"

namespace vorna::table::testing {
namespace {

// Appends enough words to split index pages, changes keys, marks some
// deleted, unlocking between: what an import does to a table and its index.
void work(Workspace& ws, bool write_back) {
  ws.set_exclusive(true);
  create_table(ws.env(), ws.path_of("WORDS.DIA"), word_fields(8));
  ws.open_table("WORDS.DIA");
  add_words(ws, {"A0", "A1", "A2"});
  ws.create_index("WORDS.NTX", "WORD");
  if (write_back) ws.set_write_back(true);
  for (int i = 0; i < 400; ++i) {
    ASSERT_TRUE(ws.append_blank());
    ws.put("WORD", "W" + std::to_string(i * 7919 % 1000));
    ws.put("N", static_cast<Number>(i));
    ws.unlock();
    if (i % 5 == 0) {
      ws.go_to(1 + i / 5);
      ws.put("WORD", "C" + std::to_string(i));
      if (i % 3 == 0) ws.set_deleted(true);
      ws.unlock();
    }
    // Reads see what was written: by seek (held index pages) and by number.
    ws.seek("W" + std::to_string(i * 7919 % 1000));
    ASSERT_TRUE(ws.found()) << i;
    ws.go_to(ws.reccount());
    ASSERT_EQ(ws.num("N"), i);
  }
  ws.flush_area();
}

TEST(WriteBack, FilesChangeOnlyAtTheFlushAndEndAsWrittenThrough) {
  TempFolder through_dir, held_dir;
  FixedClockEnv env({2005, 12, 14, 12});
  {
    Workspace ws(env, through_dir.path());
    work(ws, false);
  }
  {
    Workspace ws(env, held_dir.path());
    work(ws, true);
  }
  EXPECT_TRUE(folder_bytes(held_dir.path()) == folder_bytes(through_dir.path()));
  EXPECT_EQ(check_index(env, held_dir.path() / "WORDS.NTX", held_dir.path() / "WORDS.DIA"), std::vector<std::string>{});
}

TEST(WriteBack, NothingReachesTheFilesBeforeTheFlush) {
  TempFolder dir;
  FixedClockEnv env({2005, 12, 14, 12});
  Workspace ws(env, dir.path());
  ws.set_exclusive(true);
  create_table(env, ws.path_of("WORDS.DIA"), word_fields(8));
  ws.open_table("WORDS.DIA");
  add_words(ws, {"A0", "A1", "A2"});
  ws.create_index("WORDS.NTX", "WORD");
  ws.flush_area();
  const auto before = folder_bytes(dir.path());
  ws.set_write_back(true);
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(ws.append_blank());
    ws.put("WORD", "W" + std::to_string(i));
    ws.unlock();
    ws.go_to(1);
    ws.put("N", static_cast<Number>(i));
    ws.unlock();
  }
  std::vector<std::uint8_t> block(203 * 15);
  ASSERT_EQ(ws.read_records(1, 203, block.data()), 203u);  // held records read with the filed ones
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()) + 202 * 15 + 1, 4), "W199");
  EXPECT_TRUE(folder_bytes(dir.path()) == before);
  ws.set_write_back(false);  // flushes
  EXPECT_EQ(get32(file_bytes(dir.path() / "WORDS.DIA"), 4), 203u);
  EXPECT_EQ(check_index(env, dir.path() / "WORDS.NTX", dir.path() / "WORDS.DIA"), std::vector<std::string>{});
}

}  // namespace
}  // namespace vorna::table::testing
