// Two real processes on one base: retries against a lock the other process
// holds, and both learning sentences at the same time.
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/sentence_store.h"
#include "base/tests/test_support.h"
#include "table/testing/child_process.h"

namespace vorna {
namespace {

using namespace vorna::testing;

// A one-way byte channel between the test and a child process.
class Channel {
 public:
  Channel() {
    if (pipe(fd_) != 0) std::abort();
  }
  ~Channel() {
    close(fd_[0]);
    close(fd_[1]);
  }
  void send(char c) { ASSERT_EQ(write(fd_[1], &c, 1), 1); }
  // Blocks until a byte arrives; a failed read gives a zero character, which matches none of the
  // letters the tests wait for.
  char receive() {
    char c = 0;
    return read(fd_[0], &c, 1) == 1 ? c : '\0';
  }

 private:
  int fd_[2];
};

using table::testing::spawn_child;
using table::testing::child_exit_code;

// A record lock still lets others open the table, while an exclusive open makes the opening itself
// fail, so the two need different retry calls.
enum class Holds { kRecordLock, kExclusiveOpen };

struct RetryCase {
  const char* name;
  Holds holds;
  bool answer_yes;
};

// The child takes the lock and sends H. On R it closes its tables and answers F, then waits for X
// before it exits. Staying alive until X shows that the lock was freed by closing the tables and
// not by the end of the process.
TEST(TwoProcesses, RetriesAgainstAHeldLock) {
  const RetryCase cases[] = {
      {"record lock, Yes after it is released", Holds::kRecordLock, true},
      {"record lock, No", Holds::kRecordLock, false},
      {"exclusive open, Yes after it is released", Holds::kExclusiveOpen, true},
      {"exclusive open, No", Holds::kExclusiveOpen, false},
  };
  for (const RetryCase& rc : cases) {
    SCOPED_TRACE(rc.name);
    BaseFolder base({{"INET", "ДА"_866}, {"IZANJAT", "Д"_866}});
    base.append("NSENT.DIA", {{{"NPOZ", "1"}}});
    Channel to_child, to_test;

    const pid_t child = spawn_child([&] {
      table::PosixEnv env;
      table::Workspace ws(env, base.path());
      ws.set_exclusive(rc.holds == Holds::kExclusiveOpen);
      ws.open_table("NSENT.DIA");
      // An empty alias means the open failed. Each failing step returns its own exit code, so the
      // parent's final check tells which one it was.
      if (ws.alias().empty()) return 2;
      ws.go_to(1);
      if (!ws.rlock()) return 3;
      to_test.send('H');  // holding
      if (to_child.receive() != 'R') return 4;
      ws.close_all();
      to_test.send('F');  // free
      return to_child.receive() == 'X' ? 0 : 5;
    });
    ASSERT_EQ(to_test.receive(), 'H');

    auto copy = base.copy();
    bool released = false;
    copy->ui.default_answer = rc.answer_yes;
    // Runs while the question is on screen. For Yes, the lock is released and F awaited before the
    // answer is given, so the next series of tries finds it free; for No, the child keeps holding
    // it.
    copy->ui.during_modal = [&] {
      if (!rc.answer_yes) return;
      to_child.send('R');
      released = to_test.receive() == 'F';
    };
    bool result = false;
    if (rc.holds == Holds::kRecordLock) {
      copy->ws.set_exclusive(false);
      copy->ws.open_table("NSENT.DIA");
      copy->ws.go_to(1);
      result = RLOCK_WAIT(copy->c);
    } else {
      result = USENET(copy->c, "NSENT.DIA");
    }
    EXPECT_EQ(result, rc.answer_yes);
    EXPECT_EQ(copy->ui.questions().size(), 1u);  // one series of ten, one question
    if (rc.answer_yes) {
      EXPECT_TRUE(released);
    } else {
      // After No, a refused open leaves no table in the area, while a refused record lock leaves
      // NSENT open.
      EXPECT_EQ(copy->ws.alias().empty(), rc.holds == Holds::kExclusiveOpen);
      to_child.send('R');
      EXPECT_EQ(to_test.receive(), 'F');
    }
    to_child.send('X');
    EXPECT_EQ(child_exit_code(child), 0);
  }
}

// The copy number and i make every body unique. The tail has i % 13 letters, A for copy 0 and B
// for copy 1: body_of(1, 14) ends in a single B.
std::string body_of(int copy_no, int i) {
  // Different lengths, so that a shared start offset would show as a torn body.
  return "КОПИЯ "_866 + std::to_string(copy_no) + " ФРАЗА "_866 + std::to_string(i) +
         std::string(static_cast<std::size_t>(i % 13), 'A' + copy_no);
}

TEST(TwoProcesses, LearningAtTheSameTimeNeverOverlapsBodies) {
  constexpr int kPerCopy = 150;
  BaseFolder base({{"INET", "ДА"_866}, {"IZANJAT", "Д"_866}});
  Channel start[2];

  pid_t children[2];
  for (int k = 0; k < 2; ++k) {
    // k is captured by value because each child needs its own number, not the changing loop
    // variable.
    children[k] = spawn_child([&, k] {
      table::PosixEnv env;
      Copy copy(env, base.path());
      // Answering Yes keeps a child trying when the other holds the append lock, so contention
      // alone does not end its run.
      copy.ui.default_answer = true;
      OPENALL(copy.c);
      if (start[k].receive() != 'G') return 2;
      for (int i = 0; i < kPerCopy; ++i) {
        // Copy 1 stores with the scrambled flag set, which lets the reader check that flag and
        // body came from the same copy.
        if (!store_sentence(copy.c, body_of(k, i), k == 1)) return 3;
        copy.ws.select("NSENT");
        copy.ws.unlock();
      }
      return 0;
    });
  }
  start[0].send('G');
  start[1].send('G');
  ASSERT_EQ(child_exit_code(children[0]), 0);
  ASSERT_EQ(child_exit_code(children[1]), 0);

  std::map<std::string, int> expected;  // body -> copy
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < kPerCopy; ++i) expected[body_of(k, i)] = k;

  auto reader = base.opened();
  table::Workspace& ws = reader->ws;
  ws.select("NSENT");
  ASSERT_EQ(ws.reccount(), 2u * kPerCopy);
  std::set<std::string> seen;
  long long previous_end = 0;
  for (long n = 1; n <= 2 * kPerCopy; ++n) {
    ws.go_to(n);
    const long long end = ws.num("NPOZ");
    const bool scrambled = ws.deleted();
    const std::string body = RSENT(reader->c, n, reader->st.IFSENT);
    // Bodies must follow each other without gap or overlap, so each length equals the distance
    // between neighbouring end offsets.
    ASSERT_EQ(static_cast<long long>(body.size()), end - previous_end) << "sentence " << n;
    const auto it = expected.find(body);
    ASSERT_NE(it, expected.end()) << "sentence " << n << " holds a torn body";
    EXPECT_EQ(scrambled, it->second == 1) << "sentence " << n;
    EXPECT_TRUE(seen.insert(body).second) << "sentence " << n << " stored twice";
    previous_end = end;
  }
  EXPECT_EQ(seen.size(), expected.size());
  // No bytes may remain past the last end offset, so the file length has to equal it.
  EXPECT_EQ(static_cast<long long>(std::filesystem::file_size(base.file("SENT"))), previous_end);
}

}  // namespace
}  // namespace vorna
