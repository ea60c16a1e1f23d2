// The real `vorna` killed (SIGKILL) at chosen moments of a conversation that
// learns, a text import, an index rebuild and --new-base: each time the next
// start opens the base, and in the end the base is sound. And four copies
// learning on one base in network mode at once, none of them asked whether
// to retry a busy file.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/schema.h"
#include "table/posix_env.h"
#include "table/tests/temp_folder.h"
#include "program_runs.h"
#include "table/workspace.h"
#include "text/codepage.h"

namespace {

namespace fs = std::filesystem;
using vorna::table::testing::TempFolder;

using vorna::e2e::read_file;

// `vorna` with `args`, standard input from `input`, output to `out` (both in
// `dir`); returns the process id.
pid_t start(const fs::path& dir, const std::vector<std::string>& args, const std::string& input,
            const std::string& out) {
  std::ofstream(dir / (out + ".in"), std::ios::binary) << input;
  const std::string in_path = (dir / (out + ".in")).string(), out_path = (dir / out).string();
  std::vector<std::string> argv_s = {VORNA_EXECUTABLE};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = ::open(in_path.c_str(), O_RDONLY);
    const int o = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0) _exit(120);
    dup2(in, 0);
    dup2(o, 1);
    dup2(o, 2);
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::setenv("VORNA_BASE", "", 1);
    execv(argv[0], argv.data());
    _exit(121);
  }
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int run(const fs::path& dir, const std::vector<std::string>& args, const std::string& input, const std::string& out) {
  return wait_for(start(dir, args, input, out));
}

// Phrases of common words that the starter base knows (so no spelling
// question takes the next line for its answer), each different and learned.
std::string phrases(int from, int count) {
  static const char* const kWords[] = {"погода", "сегодня", "хорошая", "книга", "интересная", "дом",
                                       "большой", "город", "красивый", "солнце", "светит", "ярко"};
  std::string out;
  for (int i = from; i < from + count; ++i) {
    out += "Сегодня";
    for (int k = 0, rest = i; k < 6; ++k, rest /= 12) out += std::string(" ") + kWords[rest % 12];
    out += ".\n";
  }
  return out;
}

// Removes the files of a folder (not its folders), when it exists.
void remove_files(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (!it->is_directory()) fs::remove(it->path());
}

// A deterministic spread of delays in milliseconds.
int delay_ms(int i) { return 15 + (i * 97) % 400; }

TEST(Crash, KilledAnywhereTheNextStartOpensTheBase) {
  TempFolder dir;
  const fs::path base = dir.path() / "base";
  ASSERT_EQ(run(dir.path(), {"--new-base", base.string()}, "", "made.txt"), 0) << read_file(dir.path() / "made.txt");
  {
    std::ofstream fraz(base / "FRAZ.TXT", std::ios::binary);
    fraz << vorna::text::utf8_to_cp1251(phrases(100000, 3000));
  }
  enum Kind { kLearn, kImport, kRebuild, kNewBase, kKinds };
  const auto budget = std::chrono::seconds(45);
  const auto began = std::chrono::steady_clock::now();
  int killed = 0;
  for (int i = 0; i < 200 && (i < 2 * kKinds || std::chrono::steady_clock::now() - began < budget); ++i) {
    SCOPED_TRACE("kill " + std::to_string(i));
    const Kind kind = static_cast<Kind>(i % kKinds);
    pid_t pid = 0;
    const fs::path fresh = dir.path() / ("new" + std::to_string(i % 3));
    switch (kind) {
      case kLearn: pid = start(dir.path(), {"--console", "--base", base.string()}, phrases(i * 1000, 400), "talk.txt"); break;
      case kImport: pid = start(dir.path(), {"--console", "--base", base.string()}, ":import-text\nда\n", "import.txt"); break;
      case kRebuild:
        std::ofstream(base / "NTX") << "\n";
        pid = start(dir.path(), {"--console", "--base", base.string()}, phrases(i * 1000, 50), "rebuild.txt");
        break;
      case kNewBase:
        remove_files(fresh);  // a finished earlier run's base: make it again
        pid = start(dir.path(), {"--new-base", fresh.string()}, "", "new.txt");
        break;
      case kKinds: break;
    }
    usleep(static_cast<useconds_t>(delay_ms(i) * 1000));
    if (kill(pid, SIGKILL) == 0) ++killed;
    wait_for(pid);

    if (kind == kNewBase) {
      // The next --new-base into that folder succeeds and leaves no hidden folder.
      remove_files(fresh);
      ASSERT_EQ(run(dir.path(), {"--new-base", fresh.string()}, "", "new-again.txt"), 0)
          << read_file(dir.path() / "new-again.txt");
      for (const auto& f : fs::directory_iterator(fresh)) EXPECT_FALSE(f.is_directory()) << f.path();
      continue;
    }
    const int opened = run(dir.path(), {"--console", "--base", base.string()}, "", "next.txt");
    ASSERT_EQ(opened, 0) << read_file(dir.path() / "next.txt");
    EXPECT_NE(read_file(dir.path() / "next.txt").find("VORNA: "), std::string::npos) << read_file(dir.path() / "next.txt");
  }
  EXPECT_GT(killed, 2 * kKinds);
  RecordProperty("kills", killed);
  // What a kill can leave that start-up does not mend (a REFC record appended
  // but not yet linked) the repair mends; then the base is sound.
  EXPECT_EQ(run(dir.path(), {"--repair", base.string()}, "", "repair.txt"), 0) << read_file(dir.path() / "repair.txt");
  EXPECT_EQ(run(dir.path(), {"--check", base.string()}, "", "check.txt"), 0) << read_file(dir.path() / "check.txt");
}

TEST(Crash, FourCopiesLearningAtOnceAreNeverAsked) {
  constexpr int kCopies = 4, kPhrases = 1000;
  TempFolder dir;
  const fs::path base = dir.path() / "base";
  ASSERT_EQ(run(dir.path(), {"--new-base", base.string()}, "", "made.txt"), 0);
  {
    vorna::table::PosixEnv env;
    vorna::table::Workspace ws(env, base);
    // Network mode, and the base already in use once (as after any first
    // run), so that no copy opens SAMOOB exclusively.
    vorna::write_const_settings(ws, {{"INET", vorna::text::utf8_to_cp866("ДА")},
                                     {"IZANJAT", vorna::text::utf8_to_cp866("Д")}});
  }
  std::vector<pid_t> copies;
  for (int k = 0; k < kCopies; ++k)
    copies.push_back(start(dir.path(), {"--console", "--base", base.string()}, phrases(k * 10000, kPhrases) + ":quit\n",
                           "copy" + std::to_string(k) + ".txt"));
  for (int k = 0; k < kCopies; ++k) {
    SCOPED_TRACE("copy " + std::to_string(k));
    const int status = wait_for(copies[k]);
    const std::string out = read_file(dir.path() / ("copy" + std::to_string(k) + ".txt"));
    EXPECT_EQ(status, 0) << out.substr(out.size() - std::min<std::size_t>(out.size(), 600));
    const auto busy = out.find("ДРУГИМ ПОЛЬЗОВАТЕЛЕМ СЕТИ");
    EXPECT_EQ(busy, std::string::npos) << "a busy-file question was shown: "
                                       << out.substr(busy == std::string::npos ? 0 : busy - std::min<std::size_t>(busy, 200), 400);
  }
  EXPECT_EQ(run(dir.path(), {"--check", base.string()}, "", "check.txt"), 0) << read_file(dir.path() / "check.txt");
}

}  // namespace
