// Two copies in one process: each Workspace opens its own files, and
// open-file-description locks conflict between them exactly as between two
// processes. Also the stand-in second copy (OtherCopyEnv) for the waits.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "table/testing/fault_env.h"
#include "table/lock_layout.h"
#include "table/tests/table_fixture.h"

namespace vorna::table::testing {
namespace {

class Sharing : public ::testing::Test {
 protected:
  Sharing() : a(env, dir.path()), b(env, dir.path()) {
    open_words(a, {"ONE", "TWO", "THREE"});
    a.create_index("WORDS.NTX", "WORD");
    b.open_table("WORDS.DIA");
    b.open_index("WORDS.NTX");
  }
  TempFolder dir;
  PosixEnv env;
  Workspace a, b;
};

TEST_F(Sharing, RecordLockReleaseRules) {
  a.go_to(1);
  ASSERT_TRUE(a.rlock());
  b.go_to(1);
  EXPECT_FALSE(b.rlock());
  // Locking record 2 releases a's lock on record 1.
  a.go_to(2);
  ASSERT_TRUE(a.rlock());
  EXPECT_TRUE(b.rlock());
  // A refused attempt still releases what b held: b had record 1.
  b.go_to(2);
  EXPECT_FALSE(b.rlock());
  a.go_to(1);
  EXPECT_TRUE(a.rlock());
  // unlock releases everything this copy holds on the table.
  a.unlock();
  b.go_to(1);
  EXPECT_TRUE(b.rlock());
  b.unlock();
}

// A write without the record lock is the caller's fault, not the file's: a
// TableMisuse, which nothing takes for damage, and the record stays as it was.
TEST_F(Sharing, WritesNeedTheRecordLock) {
  a.go_to(1);
  EXPECT_THROW(a.put("WORD", "X"), TableMisuse);
  EXPECT_THROW(a.set_deleted(true), TableMisuse);
  ASSERT_TRUE(a.rlock());
  a.put("WORD", "ZEBRA");
  a.unlock();
  EXPECT_THROW(a.put("WORD", "Y"), TableMisuse);
  a.go_to(1);
  EXPECT_EQ(a.str("WORD"), "ZEBRA");
  EXPECT_FALSE(a.deleted());
  // The other copy sees the record and its new key at its next look.
  b.seek("ZEBRA");
  EXPECT_TRUE(b.found());
  EXPECT_EQ(b.recno(), 1u);
  b.seek("ONE");
  EXPECT_FALSE(b.found());
  EXPECT_THROW(a.zap(), TableMisuse);
}

// A hold kept between waits: taken at the first lookup, kept across record
// locks and writes, let go when a record lock is refused and before an
// append (where this copy could wait on another), and the keys changed
// under it reach the other copy once it is let go.
TEST_F(Sharing, IndexHeldBetweenWaitsIsLetGoBeforeEachOne) {
  const std::filesystem::path index = dir.path() / "WORDS.NTX";
  {
    Workspace::HoldUntilWait hold(a, "WORDS");
    EXPECT_FALSE(index_byte_held(index)) << "taken before any lookup";
    a.seek("TW");
    EXPECT_TRUE(index_byte_held(index));
    EXPECT_EQ(a.index_key(), "TWO  ");
    ASSERT_TRUE(a.rlock());
    a.put("WORD", "TWINE");
    a.unlock();
    a.seek("TWINE");
    EXPECT_EQ(a.recno(), 2u);
    EXPECT_TRUE(index_byte_held(index)) << "let go without a wait";

    b.go_to(1);
    ASSERT_TRUE(b.rlock());
    a.go_to(1);
    EXPECT_FALSE(a.rlock());
    ASSERT_FALSE(index_byte_held(index)) << "kept while the caller may ask the user";
    b.seek("TWINE");
    EXPECT_TRUE(b.found()) << "the key changed under the hold did not reach the file";
    b.unlock();

    a.seek("ONE");
    ASSERT_TRUE(index_byte_held(index));
    ASSERT_TRUE(a.append_blank());
    a.put("WORD", "ZULU");
    a.seek("ZULU");
    EXPECT_TRUE(a.found());
    EXPECT_TRUE(index_byte_held(index));
  }
  ASSERT_FALSE(index_byte_held(index)) << "kept after the scope";
  b.seek("ZULU");
  EXPECT_TRUE(b.found());
  EXPECT_EQ(b.recno(), 4u);
  b.set_order(0);
  EXPECT_THROW(b.index_key(), TableMisuse);
  a.close_all();
  b.close_all();
  EXPECT_EQ(check(a, "WORDS.NTX", "WORDS.DIA"), std::vector<std::string>{});
}

// A copy beside a stand-in other copy (OtherCopyEnv), with WORDS.DIA ("A",
// "B") indexed by WORDS.NTX and PLAIN.DIA without records or indexes. Each
// time the copy waits for a lock the other one keeps, whether WORDS.NTX was
// held at that moment is recorded, and the other copy lets the lock go.
struct StandIn {
  StandIn() : env(posix), ws(env, dir.path()) {
    open_words(ws, {"A", "B"});
    ws.create_index("WORDS.NTX", "WORD");
    add_table("PLAIN", {}, false);
    env.on_wait([this](const std::filesystem::path& p, std::uint64_t start) {
      words_held_while_waiting.push_back(index_byte_held(words_index));
      env.release(p, start);
    });
  }
  // Opens a new table `name`.DIA in a free area, holding `words`, indexed by
  // `name`.NTX when `indexed`.
  void add_table(const std::string& name, const std::vector<std::string>& words, bool indexed) {
    ws.select_free();
    create_table(env, ws.path_of(name + ".DIA"), word_fields(5));
    ws.open_table(name + ".DIA");
    add_words(ws, words);
    if (indexed) ws.create_index(name + ".NTX", "WORD");
  }

  TempFolder dir;
  PosixEnv posix;
  OtherCopyEnv env;
  Workspace ws;
  const std::filesystem::path words_index = dir.path() / "WORDS.NTX";
  std::vector<bool> words_held_while_waiting;
};

// While an append waits for its byte the held index is free when the
// table appended to has indexes (the copy appending before it may be waiting
// for them), and kept when it has none.
TEST(SharingStandIn, IndexHeldBetweenWaitsAndAppends) {
  for (const bool indexed : {true, false}) {
    SCOPED_TRACE(indexed ? "append to the held table" : "append to a table without indexes");
    StandIn copy;
    Workspace& ws = copy.ws;
    OtherCopyEnv& env = copy.env;
    const std::filesystem::path& dir = copy.dir.path();
    const std::filesystem::path& index = copy.words_index;
    const std::vector<bool>& held_while_waiting = copy.words_held_while_waiting;
    Workspace::HoldUntilWait hold(ws, "WORDS");
    ws.select("WORDS");
    ws.seek("B");
    ASSERT_TRUE(index_byte_held(index));
    ws.select(indexed ? "WORDS" : "PLAIN");
    env.hold(dir / (indexed ? "WORDS.DIA" : "PLAIN.DIA"), lock_layout::kAppendByte, 1, LockKind::kWrite);
    ASSERT_TRUE(ws.append_blank());
    EXPECT_EQ(held_while_waiting, std::vector<bool>{!indexed});
    EXPECT_TRUE(index_byte_held(index)) << "not taken back after the append";
    // A refused append (the new record locked by the other copy) may be
    // followed by a question to the user: nothing is held then.
    const std::uint32_t next = ws.reccount() + 1;
    ws.unlock();
    env.hold(dir / (indexed ? "WORDS.DIA" : "PLAIN.DIA"), lock_layout::record_byte(next), 1, LockKind::kWrite);
    ws.select("WORDS");
    ws.seek("A");
    ASSERT_TRUE(index_byte_held(index));
    ws.select(indexed ? "WORDS" : "PLAIN");
    EXPECT_FALSE(ws.append_blank());
    EXPECT_FALSE(index_byte_held(index)) << "held after a refused append";
    env.release_all();
  }
}

// Holds kept across lookups, as an import keeps its word tables: an ended
// IndexHold's index stays taken and the next IndexHold on the table carries
// on with it; a lock that is free is taken beside it in any order of aliases
// (TAGS comes before WORDS); and every kept hold goes before this copy would
// wait for a lock, when a record lock is refused, at let_go(), at the end,
// and once `longest` has passed.
TEST(SharingStandIn, KeptHoldsGoBeforeEveryWait) {
  StandIn copy;
  copy.add_table("TAGS", {"T"}, true);
  copy.ws.select("PLAIN");
  add_words(copy.ws, {"P"});
  Workspace& ws = copy.ws;
  OtherCopyEnv& env = copy.env;
  const TempFolder& dir = copy.dir;
  const std::filesystem::path& words = copy.words_index;
  const std::filesystem::path tags = dir.path() / "TAGS.NTX";
  std::vector<bool>& words_held_while_waiting = copy.words_held_while_waiting;
  const auto look_up_words = [&] {
    Workspace::IndexHold hold(ws, "WORDS");
    ws.select("WORDS");
    ws.seek("B");
    ASSERT_TRUE(ws.found());
  };

  {
    Workspace::KeepHolds keep(ws, std::chrono::hours(1));
    look_up_words();
    EXPECT_TRUE(index_byte_held(words)) << "not kept";
    look_up_words();
    EXPECT_TRUE(index_byte_held(words)) << "the second hold let it go";
    // Free: taken without letting WORDS go.
    ws.select("TAGS");
    ws.seek("T");
    EXPECT_TRUE(ws.found());
    EXPECT_FALSE(index_byte_held(tags));
    EXPECT_TRUE(index_byte_held(words)) << "let go for a lock that was free";

    struct Wait {
      const char* what;
      std::filesystem::path file;
      std::uint64_t byte;
      std::function<void()> act;
    };
    const std::vector<Wait> waits = {
        {"another index", tags, lock_layout::kIndexByte, [&] {
           ws.select("TAGS");
           ws.seek("T");
         }},
        {"an append", dir.path() / "PLAIN.DIA", lock_layout::kAppendByte,
         [&] {
           ws.select("PLAIN");
           ASSERT_TRUE(ws.append_blank());
           ws.unlock();
         }},
    };
    for (const Wait& w : waits) {
      SCOPED_TRACE(w.what);
      look_up_words();
      ASSERT_TRUE(index_byte_held(words));
      words_held_while_waiting.clear();
      env.hold(w.file, w.byte, 1, LockKind::kWrite);
      w.act();
      EXPECT_EQ(words_held_while_waiting, std::vector<bool>{false});
    }

    look_up_words();
    env.hold(dir.path() / "PLAIN.DIA", lock_layout::record_byte(1), 1, LockKind::kWrite);
    ws.select("PLAIN");
    ws.go_to(1);
    EXPECT_FALSE(ws.rlock());
    EXPECT_FALSE(index_byte_held(words)) << "kept after a refused record lock";
    env.release_all();

    look_up_words();
    keep.let_go();
    EXPECT_FALSE(index_byte_held(words)) << "kept after let_go()";
    look_up_words();
    EXPECT_TRUE(index_byte_held(words));
  }
  EXPECT_FALSE(index_byte_held(words)) << "kept after the end";

  {
    Workspace::KeepHolds keep(ws, std::chrono::milliseconds(0));
    look_up_words();
    EXPECT_FALSE(index_byte_held(words)) << "kept past its time";
  }
  ws.close_all();
  EXPECT_EQ(check(ws, "WORDS.NTX", "WORDS.DIA"), std::vector<std::string>{});
}

TEST_F(Sharing, AppendsOfOneCopyReachTheOther) {
  EXPECT_EQ(b.reccount(), 3u);
  b.seek("TWO");  // b has the index pages cached now
  add_words(a, {"FOUR", "FIVE"});
  EXPECT_EQ(b.reccount(), 5u);
  b.seek("FIVE");
  EXPECT_TRUE(b.found());
  EXPECT_EQ(b.recno(), 5u);
  b.set_order(0);
  b.go_bottom();
  EXPECT_EQ(b.str("WORD"), "FIVE ");
  add_words(b, {"SIX"});
  a.go_to(6);
  EXPECT_EQ(a.str("WORD"), "SIX  ");
  a.close_all();
  b.close_all();
  EXPECT_EQ(check(a, "WORDS.NTX", "WORDS.DIA"), std::vector<std::string>{});
}

TEST_F(Sharing, ExclusiveOpensAreRefusedBothWays) {
  Workspace c(env, dir.path());
  c.set_exclusive(true);
  c.open_table("WORDS.DIA");
  EXPECT_TRUE(c.net_error());
  EXPECT_EQ(c.alias(), "");
  a.close_all();
  b.close_all();
  c.open_table("WORDS.DIA");
  EXPECT_FALSE(c.net_error());
  EXPECT_EQ(c.alias(), "WORDS");
  a.open_table("WORDS.DIA");
  EXPECT_TRUE(a.net_error());
  EXPECT_EQ(a.alias(), "");
  EXPECT_THROW(create_table(env, dir / "WORDS.DIA", word_fields()), TableError);
  EXPECT_EQ(c.reccount(), 3u);  // not emptied by the refused create
}

TEST(SharingStandIn, AppendRefusedWhenTheNewRecordIsLocked) {
  TempFolder dir;
  PosixEnv posix;
  OtherCopyEnv env(posix);
  Workspace ws(env, dir.path());
  open_words(ws, {"A", "B"});
  ws.go_to(1);
  ASSERT_TRUE(ws.rlock());
  env.hold(dir / "WORDS.DIA", lock_layout::record_byte(3), 1, LockKind::kWrite);
  EXPECT_FALSE(ws.append_blank());
  EXPECT_TRUE(ws.net_error());
  EXPECT_EQ(ws.recno(), 1u);
  EXPECT_EQ(ws.reccount(), 2u);
  env.release_all();
  EXPECT_TRUE(ws.append_blank());
  EXPECT_FALSE(ws.net_error());
  EXPECT_EQ(ws.recno(), 3u);
  // The append released the lock on record 1 (step 3 of the append).
  env.hold(dir / "WORDS.DIA", lock_layout::record_byte(1), 1, LockKind::kWrite);
  ws.go_to(1);
  EXPECT_FALSE(ws.rlock());
}

TEST(SharingStandIn, AppendAndIndexBytesAreWaitedFor) {
  TempFolder dir;
  PosixEnv posix;
  OtherCopyEnv env(posix);
  Workspace ws(env, dir.path());
  open_words(ws, {"A", "B"});
  ws.create_index("WORDS.NTX", "WORD");
  std::vector<std::string> waited_for;
  env.on_wait([&](const std::filesystem::path& p, std::uint64_t start) {
    waited_for.push_back(p.filename().string() + "@" + std::to_string(start));
    env.release(p, start);  // the other copy finishes
  });
  env.hold(dir / "WORDS.DIA", lock_layout::kAppendByte, 1, LockKind::kWrite);
  EXPECT_TRUE(ws.append_blank());
  env.hold(dir / "WORDS.NTX", lock_layout::kIndexByte, 1, LockKind::kWrite);
  ws.seek("B");
  EXPECT_TRUE(ws.found());
  EXPECT_EQ(waited_for, (std::vector<std::string>{"WORDS.DIA@1000000000", "WORDS.NTX@1000000000"}));
}

TEST(SharingStandIn, ExclusiveModeTakesNoLocksAfterOpening) {
  TempFolder dir;
  PosixEnv posix;
  FaultEnv env(posix);
  Workspace ws(env, dir.path());
  ws.set_exclusive(true);
  open_words(ws, {"A"});
  ws.create_index("WORDS.NTX", "WORD");
  const int locks = env.count(FaultEnv::Op::kLock);
  add_words(ws, {"B", "C"});
  ws.go_to(1);
  EXPECT_TRUE(ws.rlock());
  ws.put("WORD", "Q");
  ws.seek("B");
  ws.skip(1);
  ws.unlock();
  EXPECT_EQ(env.count(FaultEnv::Op::kLock), locks);
  ws.zap();
  EXPECT_EQ(ws.reccount(), 0u);
  ws.seek("");
  EXPECT_TRUE(ws.eof());
  ws.close_all();
  EXPECT_EQ(check(ws, "WORDS.NTX", "WORDS.DIA"), std::vector<std::string>{});
}

TEST(Faults, OperatingSystemFailuresNameTheFile) {
  TempFolder dir;
  PosixEnv posix;
  FaultEnv env(posix);
  Workspace ws(env, dir.path());
  open_words(ws, {"A"});
  ws.create_index("WORDS.NTX", "WORD");
  const std::pair<FaultEnv::Op, std::function<void()>> cases[] = {
      {FaultEnv::Op::kWrite, [&] { ws.append_blank(); }},
      {FaultEnv::Op::kRead, [&] { ws.go_to(1); ws.str("WORD"); }},
      {FaultEnv::Op::kLock, [&] { ws.seek("A"); }},
      {FaultEnv::Op::kOpen, [&] { ws.open_table("WORDS.DIA"); }},
  };
  for (const auto& [op, action] : cases) {
    env.fail(op, 1);
    try {
      action();
      ADD_FAILURE() << "no error for op " << static_cast<int>(op);
    } catch (const TableError& e) {
      EXPECT_NE(e.error().find("injected"), std::string::npos) << e.what();
      EXPECT_NE(e.file().find("WORDS."), std::string::npos) << e.what();
    }
    env.heal();
    ws.close_all();
    ws.open_table("WORDS.DIA");
    ws.open_index("WORDS.NTX");
  }
  // A read that fails from then on fails every later read too.
  env.fail(FaultEnv::Op::kRead, 1, true);
  ws.go_to(1);  // positioning alone reads nothing
  EXPECT_THROW(ws.str("WORD"), TableError);
  EXPECT_THROW(ws.seek("A"), TableError);
  env.heal();
}

// A copy that may only read the files (a read-only share) opens them for
// reading, always shared: it sees another copy's appends through the index,
// keeps that copy from opening the table exclusively while it reads, takes
// no record lock and cannot write.
TEST_F(Sharing, ReadOnlyCopyReadsBesideAWriterAndWritesNothing) {
  Workspace r(env, dir.path());
  r.set_read_only(true);
  r.set_exclusive(true);  // ignored: an exclusive open needs a write lock
  EXPECT_FALSE(r.exclusive());
  r.open_table("WORDS.DIA");
  r.open_index("WORDS.NTX");
  add_words(a, {"FOUR"});
  r.seek("FOUR");
  EXPECT_TRUE(r.found());
  EXPECT_EQ(r.recno(), 4u);
  EXPECT_EQ(r.reccount(), 4u);

  EXPECT_FALSE(r.rlock());
  EXPECT_THROW(r.put("WORD", "X"), TableMisuse);
  EXPECT_THROW(r.append_blank(), TableError);

  Workspace x(env, dir.path());
  x.set_exclusive(true);
  x.open_table("WORDS.DIA");
  EXPECT_TRUE(x.net_error()) << "the reader holds a shared open";
  r.close_all();
  a.close_all();
  b.close_all();
  x.open_table("WORDS.DIA");
  EXPECT_FALSE(x.net_error());
  x.close_all();
  EXPECT_EQ(check(x, "WORDS.NTX", "WORDS.DIA"), std::vector<std::string>{});
}

}  // namespace
}  // namespace vorna::table::testing
