// What the table layer does so that files survive crashes and other xBase
// programs: index files replaced in one step, records beyond a header's count
// reported rather than written over, flock() share modes beside the share
// byte, and index keys written the way other tools write them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "table/testing/fault_env.h"
#include "table/tests/table_fixture.h"

namespace vorna::table::testing {
namespace {

// An index rebuild that fails part-way (a full disk, or the program killed)
// leaves the index as it was and no file beside it.
TEST(SafeFiles, FailedRebuildLeavesTheOldIndexWhole) {
  TempFolder dir;
  PosixEnv posix;
  {
    Workspace ws(posix, dir.path());
    ws.set_exclusive(true);
    open_words(ws, {"B", "A", "C"});
    ws.create_index("WORDS.NTX", "WORD");
  }
  const Bytes before = file_bytes(dir / "WORDS.NTX");
  for (const bool exclusive : {true, false}) {
    FaultEnv env(posix);
    Workspace ws(env, dir.path());
    ws.set_exclusive(exclusive);
    ws.open_table("WORDS.DIA");
    env.fail(FaultEnv::Op::kWrite, 2);
    EXPECT_THROW(ws.create_index("WORDS.NTX", "WORD"), TableError);
    ws.close_all();
    EXPECT_EQ(file_bytes(dir / "WORDS.NTX"), before);
    EXPECT_FALSE(std::filesystem::exists(dir / "WORDS.NTX.new"));
  }
  Workspace ws(posix, dir.path());
  ws.open_table("WORDS.DIA");
  ws.create_index("WORDS.NTX", "WORD");
  ws.close_all();
  EXPECT_EQ(check(ws, "WORDS.NTX", "WORDS.DIA"), std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(dir / "WORDS.NTX.new"));
}

// A header whose count is below the records the file holds (a count of 0,
// say): the records are reported and never taken for free space.
TEST(SafeFiles, RecordsBeyondTheHeaderCountAreReported) {
  TempFolder dir;
  PosixEnv env;
  {
    Workspace ws(env, dir.path());
    ws.set_exclusive(true);
    open_words(ws, {"A", "B", "C"});
  }
  Bytes t = file_bytes(dir / "WORDS.DIA");
  le32(t, 4, 0);
  write_bytes(dir / "WORDS.DIA", t);
  for (const bool exclusive : {true, false}) {
    SCOPED_TRACE(exclusive ? "exclusive" : "shared");
    Workspace ws(env, dir.path());
    ws.set_exclusive(exclusive);
    ws.open_table("WORDS.DIA");
    EXPECT_EQ(ws.uncounted_records(), 3u);
    EXPECT_EQ(ws.reccount(), exclusive ? 0u : 3u);
  }
  Workspace ws(env, dir.path());
  ws.set_exclusive(true);
  ws.open_table("WORDS.DIA");
  ws.count_uncounted_records();
  EXPECT_EQ(ws.reccount(), 3u);
  ws.close_all();
  EXPECT_EQ(get32(file_bytes(dir / "WORDS.DIA"), 4), 3u);
  ws.open_table("WORDS.DIA");
  EXPECT_EQ(ws.uncounted_records(), 0u);
  ws.go_to(3);
  EXPECT_EQ(ws.str("WORD"), "C    ");
}

// Another runtime that keeps share modes with flock() on the whole file:
// our exclusive open keeps it out, its exclusive open keeps us out, and
// shared opens of both sides live together.
TEST(SafeFiles, FlockShareModesOfOtherRuntimes) {
  TempFolder dir;
  PosixEnv env;
  {
    Workspace ws(env, dir.path());
    open_words(ws, {"A"});
  }
  const std::string path = (dir / "WORDS.DIA").string();
  const auto other_flock = [&](int op) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    const bool got = ::flock(fd, op | LOCK_NB) == 0;
    return std::make_pair(fd, got);
  };

  Workspace ws(env, dir.path());
  ws.set_exclusive(true);
  ws.open_table("WORDS.DIA");
  auto [fd, got] = other_flock(LOCK_SH);
  EXPECT_FALSE(got) << "the other runtime's shared open passed our exclusive one";
  ::close(fd);
  ws.close_all();

  std::tie(fd, got) = other_flock(LOCK_EX);
  EXPECT_TRUE(got);
  ws.set_exclusive(false);
  ws.select_area(1);
  ws.open_table("WORDS.DIA");
  EXPECT_TRUE(ws.net_error());
  EXPECT_EQ(ws.alias(), "");
  ::close(fd);

  std::tie(fd, got) = other_flock(LOCK_SH);
  EXPECT_TRUE(got);
  ws.open_table("WORDS.DIA");
  EXPECT_FALSE(ws.net_error());
  ws.close_all();
  ws.set_exclusive(true);
  ws.open_table("WORDS.DIA");
  EXPECT_TRUE(ws.net_error()) << "our exclusive open passed the other runtime's shared one";
  ::close(fd);
}

// Index headers as other tools write them. "FIELD->NAME" (any case) names
// the field; a numeric key is refused at once, naming the index, rather than
// opened with seeks that would miss.
TEST(SafeFiles, ForeignKeyExpressions) {
  TempFolder dir;
  PosixEnv env;
  Workspace ws(env, dir.path());
  ws.set_exclusive(true);
  open_words(ws, {"DOG", "CAT"});
  ws.create_index("WORDS.NTX", "WORD");
  ws.close_all();
  const auto with_expression = [&](const std::string& expression) {
    Bytes ix = file_bytes(dir / "WORDS.NTX");
    std::fill(ix.begin() + 22, ix.begin() + 22 + 256, 0);
    std::copy(expression.begin(), expression.end(), ix.begin() + 22);
    write_bytes(dir / "WORDS.NTX", ix);
  };

  for (const std::string expression : {"FIELD->WORD", "field->word", "Field -> Word"}) {
    SCOPED_TRACE(expression);
    with_expression(expression);
    ws.open_table("WORDS.DIA");
    ws.open_index("WORDS.NTX");
    ws.seek("CAT");
    EXPECT_TRUE(ws.found());
    EXPECT_EQ(ws.recno(), 2u);
    ws.close_all();
    EXPECT_EQ(check(ws, "WORDS.NTX", "WORDS.DIA"), std::vector<std::string>{});
  }

  with_expression("FIELD->N");
  ws.open_table("WORDS.DIA");
  try {
    ws.open_index("WORDS.NTX");
    ADD_FAILURE() << "an index on a numeric field was opened";
  } catch (const TableError& e) {
    EXPECT_NE(e.error().find("числовое поле N"), std::string::npos) << e.what();
    EXPECT_EQ(std::filesystem::path(e.file()).filename(), "WORDS.NTX");
  }
  EXPECT_THROW(ws.create_index("NUM.NTX", "N"), TableError);
  EXPECT_THROW(ws.create_index("OTHER.NTX", "FIELD->NOSUCH"), TableError);
}

}  // namespace
}  // namespace vorna::table::testing
