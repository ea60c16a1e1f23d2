// Two real processes (fork) sharing one table: record locks, share modes
// and concurrent appends with an index open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <set>

#include "table/testing/child_process.h"
#include "table/tests/table_fixture.h"

namespace vorna::table::testing {
namespace {

// A one-way signal between the processes.
class Signal {
 public:
  Signal() {
    if (::pipe(fd_) != 0) throw std::runtime_error("pipe failed");
  }
  ~Signal() {
    ::close(fd_[0]);
    ::close(fd_[1]);
  }
  void give() {
    const char c = 1;
    if (::write(fd_[1], &c, 1) != 1) std::perror("signal");
  }
  // Blocks until a byte arrives and consumes it, so one give() releases one take(), and a give()
  // that comes first is not lost. The Signal must exist before the fork, so that both processes
  // inherit the same pipe.
  void take() {
    char c;
    if (::read(fd_[0], &c, 1) != 1) std::perror("signal");
  }

 private:
  int fd_[2];
};

// Runs `body` (true = passed) in a child process.
pid_t spawn(const std::function<bool()>& body) {
  // The verdict crosses the process boundary as the exit code: 0 for true, 1 for false.
  return spawn_child([&] { return body() ? 0 : 1; });
}

bool succeeded(pid_t pid) { return child_exit_code(pid) == 0; }

class TwoProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    Workspace ws(env, dir.path());
    open_words(ws, {"ONE", "TWO", "THREE"});
    ws.create_index("WORDS.NTX", "WORD");
  }
  TempFolder dir;
  PosixEnv env;
};

TEST_F(TwoProcesses, RecordLockedByOneIsRefusedToTheOther) {
  Workspace ws(env, dir.path());
  ws.open_table("WORDS.DIA");
  ws.go_to(1);
  ASSERT_TRUE(ws.rlock());
  const pid_t child = spawn([&] {
    PosixEnv e;
    Workspace other(e, dir.path());
    other.open_table("WORDS.DIA");
    other.go_to(1);
    if (other.rlock()) return false;
    // Record 2 must still be free, which shows that the refusal covered record 1 and not the whole
    // table.
    other.go_to(2);
    return other.rlock();
  });
  EXPECT_TRUE(succeeded(child));
  ws.unlock();
  EXPECT_TRUE(succeeded(spawn([&] {
    PosixEnv e;
    Workspace other(e, dir.path());
    other.open_table("WORDS.DIA");
    other.go_to(1);
    return other.rlock();
  })));
}

TEST_F(TwoProcesses, ExclusiveOpenRefusedWhileTheOtherHasTheTable) {
  {
    Workspace ws(env, dir.path());
    ws.open_table("WORDS.DIA");
    EXPECT_TRUE(succeeded(spawn([&] {
      PosixEnv e;
      Workspace other(e, dir.path());
      other.set_exclusive(true);
      other.open_table("WORDS.DIA");
      // A refused open does not throw: it sets net_error() and leaves the area without an alias.
      return other.net_error() && other.alias().empty();
    })));
  }
  // `opened` keeps the parent from trying before the child holds the table; `done` keeps the
  // child, and so its hold, alive until the parent has been refused.
  Signal opened, done;
  const pid_t child = spawn([&] {
    PosixEnv e;
    Workspace other(e, dir.path());
    other.set_exclusive(true);
    other.open_table("WORDS.DIA");
    opened.give();
    done.take();
    return !other.net_error();
  });
  opened.take();
  Workspace ws(env, dir.path());
  ws.open_table("WORDS.DIA");
  EXPECT_TRUE(ws.net_error());
  EXPECT_EQ(ws.alias(), "");
  done.give();
  EXPECT_TRUE(succeeded(child));
  // The child has exited by now, so the same workspace can retry, and the earlier error must
  // clear.
  ws.open_table("WORDS.DIA");
  EXPECT_FALSE(ws.net_error());
}

TEST_F(TwoProcesses, ConcurrentAppendsWithAnIndexOpen) {
  constexpr int kEach = 1000;
  Signal go;
  std::vector<pid_t> children;
  for (int p = 1; p <= 2; ++p) {
    children.push_back(spawn([&, p] {
      PosixEnv e;
      Workspace ws(e, dir.path());
      ws.open_table("WORDS.DIA");
      ws.open_index("WORDS.NTX");
      // Each child waits with table and index already open, so the appends overlap; hence one
      // give() per child below.
      go.take();
      for (int i = 0; i < kEach; ++i) {
        // A refused append is simply retried until the other process gets out of the way.
        while (!ws.append_blank()) {
        }
        // The writer's digit keeps keys distinct between processes: p = 2, i = 37 gives "20037".
        char key[8];
        std::snprintf(key, sizeof key, "%d%04d", p, i);
        ws.put("WORD", key);
        // Storing the record's own number lets the parent detect a record written by the wrong
        // append.
        ws.put("N", static_cast<Number>(ws.recno()));
        ws.unlock();
      }
      return true;
    }));
  }
  go.give();
  go.give();
  for (pid_t c : children) EXPECT_TRUE(succeeded(c));

  Workspace ws(env, dir.path());
  ws.open_table("WORDS.DIA");
  ASSERT_EQ(ws.reccount(), 3u + 2 * kEach);
  std::set<std::string> words;
  for (ws.go_top(); !ws.eof(); ws.skip(1)) {
    words.insert(ws.str("WORD"));
    if (ws.recno() > 3) {
      EXPECT_EQ(ws.num("N"), ws.recno());
    }
  }
  // Equal to the record count only if no key was lost or written twice.
  EXPECT_EQ(words.size(), 3u + 2 * kEach);
  ws.close_all();
  EXPECT_EQ(check(ws, "WORDS.NTX", "WORDS.DIA"), std::vector<std::string>{});
  // The header's record count, low byte first: 2003 is 0x07D3, stored as D3 07.
  EXPECT_EQ(file_bytes(dir / "WORDS.DIA")[4] | file_bytes(dir / "WORDS.DIA")[5] << 8, 3 + 2 * kEach);
}

}  // namespace
}  // namespace vorna::table::testing
