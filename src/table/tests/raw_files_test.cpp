// Raw files: handles, reads that stop at a zero byte, writes, seeks, and
// failures that are results rather than errors.
#include <gtest/gtest.h>

#include "table/tests/table_fixture.h"

namespace vorna::table::testing {
namespace {

TEST(RawFiles, ReadWriteSeek) {
  TempFolder dir;
  PosixEnv env;
  Workspace ws(env, dir.path());
  const int h = ws.raw_create("SENT");
  ASSERT_GE(h, 0);
  EXPECT_TRUE(ws.raw_write(h, std::string("ab\0cdefgh", 9)));
  EXPECT_EQ(ws.raw_seek(h, 0, table::SeekFrom::kEnd), 9);
  EXPECT_EQ(ws.raw_read(h, 10), "");  // at the end
  EXPECT_EQ(ws.raw_seek(h, 0, table::SeekFrom::kStart), 0);
  EXPECT_EQ(ws.raw_read(h, 10), "ab");  // third byte is zero
  EXPECT_EQ(ws.raw_seek(h, 3, table::SeekFrom::kStart), 3);
  EXPECT_EQ(ws.raw_read(h, 2), "cd");
  EXPECT_EQ(ws.raw_read(h, 100), "efgh");  // the position moved past "cd"
  EXPECT_EQ(ws.raw_seek(h, 2, table::SeekFrom::kStart), 2);
  EXPECT_EQ(ws.raw_read(h, 5), "");  // begins with the zero byte
  EXPECT_EQ(ws.raw_seek(h, 1, table::SeekFrom::kStart), 1);
  EXPECT_TRUE(ws.raw_write(h, "XY"));  // overwrites
  EXPECT_EQ(ws.raw_seek(h, 12, table::SeekFrom::kStart), 12);
  EXPECT_TRUE(ws.raw_write(h, "Z"));  // extends
  ws.raw_close(h);

  const int r = ws.raw_open("SENT", table::RawMode::kReadOnly);
  ASSERT_GE(r, 0);
  EXPECT_EQ(ws.raw_seek(r, 0, table::SeekFrom::kEnd), 13);
  ws.raw_seek(r, 0, table::SeekFrom::kStart);
  EXPECT_EQ(ws.raw_read(r, 2), "aX");
  EXPECT_FALSE(ws.raw_write(r, "no"));  // read only
  ws.raw_close(r);
  EXPECT_EQ(ws.raw_read(r, 2), "");  // closed handle

  const int again = ws.raw_create("SENT");  // empties it
  EXPECT_EQ(ws.raw_seek(again, 0, table::SeekFrom::kEnd), 0);
  ws.raw_close(again);
}

TEST(RawFiles, FailuresAreResults) {
  TempFolder dir;
  PosixEnv env;
  Workspace ws(env, dir.path());
  EXPECT_EQ(ws.raw_open("MISSING", table::RawMode::kReadWrite), -1);
  EXPECT_EQ(ws.raw_read(-1, 5), "");
  EXPECT_FALSE(ws.raw_write(-1, "x"));
  EXPECT_EQ(ws.raw_seek(-1, 0, table::SeekFrom::kEnd), -1);
  ws.raw_close(-1);
  EXPECT_EQ(ws.raw_create("NO/SUCH/FOLDER"), -1);
  EXPECT_FALSE(ws.exists("MISSING"));
  EXPECT_FALSE(ws.erase("MISSING"));
  const int h = ws.raw_create("F");
  ws.raw_close(h);
  EXPECT_TRUE(ws.exists("F"));
  EXPECT_TRUE(ws.erase("F"));
  EXPECT_FALSE(ws.exists("F"));
}

}  // namespace
}  // namespace vorna::table::testing
