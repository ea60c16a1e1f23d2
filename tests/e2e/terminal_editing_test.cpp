// The console in a real (pseudo-)terminal: the line editor moves the cursor
// with the arrow keys, recalls the previous line with the up arrow, keeps the
// history for the next run, and the phrase typed is shown once.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "table/tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using vorna::table::testing::TempFolder;

// `vorna` on the child side of a pseudo-terminal of 80 columns.
class Terminal {
 public:
  Terminal(const fs::path& home, const fs::path& base) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
      setenv("TERM", "xterm", 1);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      execl(VORNA_EXECUTABLE, "vorna", "--console", "--base", base.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  void send(const std::string& keys) {
    for (char k : keys) {  // one key at a time, as typed
      ASSERT_EQ(write(master_, &k, 1), 1);
      if (static_cast<unsigned char>(k) < 0x80) pump(std::chrono::milliseconds(5));
    }
  }
  // Reads what the program writes until `text` has appeared after `from`, or
  // ten seconds pass; returns whether it appeared.
  bool wait_for(const std::string& text, std::size_t from = 0) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (screen_.find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > limit) return false;
      pump(std::chrono::milliseconds(50));
    }
    return true;
  }
  int wait_exit() {
    int status = 0;
    for (int i = 0; i < 200; ++i) {
      pump(std::chrono::milliseconds(50));
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(50000);  // the terminal may be closed already, so poll does not wait
    }
    return -2;
  }
  const std::string& screen() const { return screen_; }

 private:
  void pump(std::chrono::milliseconds wait) {
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, static_cast<int>(wait.count())) > 0) {
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return;
      screen_.append(buf, static_cast<std::size_t>(n));
      wait = std::chrono::milliseconds(0);
    }
  }

  int master_ = -1;
  pid_t pid_ = -1;
  std::string screen_;
};

TEST(TerminalEditing, ArrowsEditTheLineAndRecallThePreviousOne) {
  TempFolder dir;
  const fs::path base = dir.path() / "base";
  ASSERT_EQ(std::system(("'" + std::string(VORNA_EXECUTABLE) + "' --new-base '" + base.string() + "' >/dev/null").c_str()), 0);

  {
    Terminal t(dir.path(), base);
    ASSERT_TRUE(t.wait_for("> ")) << t.screen();
    // Typed with a slip: "вчера" is put in with the left arrow before "вечером".
    std::size_t seen = t.screen().size();
    t.send("Мы гуляли вечером в парке");
    for (int i = 0; i < 15; ++i) t.send("\x1b[D");
    t.send("вчера ");
    t.send("\r");
    // The echo gives way to the pane's copy of the phrase (cursor up, clear),
    // so the phrase is on the screen once; the answer follows.
    const std::string edited = "\x1b[1A\r\x1b[JМы гуляли вчера вечером в парке\r\n";
    ASSERT_TRUE(t.wait_for(edited, seen)) << t.screen().substr(seen);
    ASSERT_TRUE(t.wait_for("VORNA: ", t.screen().find(edited, seen))) << t.screen().substr(seen);
    ASSERT_TRUE(t.wait_for("> ", t.screen().find("VORNA: ", t.screen().find(edited, seen)))) << t.screen();

    // The up arrow brings the same line back; Enter says it again.
    seen = t.screen().size();
    t.send("\x1b[A");
    t.send("\r");
    ASSERT_TRUE(t.wait_for(edited, seen)) << t.screen().substr(seen);
    t.send(":quit\r");
    ASSERT_TRUE(t.wait_for("Спасибо! Спасибо! Спасибо!")) << t.screen();
    EXPECT_EQ(t.wait_exit(), 0);
  }
  std::ifstream history(dir.path() / "state" / "vorna" / "history");
  std::stringstream kept;
  kept << history.rdbuf();
  EXPECT_NE(kept.str().find("вчера"), std::string::npos) << "history: " << kept.str();
}

// Writes a fresh base into `base` with the real program.
void new_base(const fs::path& base) {
  ASSERT_EQ(std::system(("'" + std::string(VORNA_EXECUTABLE) + "' --new-base '" + base.string() + "' >/dev/null").c_str()), 0);
}

// What `vorna --list` prints for the base.
std::string listing(const TempFolder& dir, const fs::path& base) {
  const fs::path out = dir.path() / "list.txt";
  const std::string command = "'" + std::string(VORNA_EXECUTABLE) + "' --list --base '" + base.string() + "' >'" +
                              out.string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return "";
  std::ifstream in(out);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A yes/no question takes no guess: an answer that is neither yes nor no is
// asked again; and a line longer than the window's input box is refused with
// a note instead of being cut and learned. Both in a real terminal.
TEST(TerminalEditing, UnclearAnswerIsAskedAgainAndALongLineIsRefused) {
  TempFolder dir;
  const fs::path base = dir.path() / "base";
  new_base(base);
  const std::string before = listing(dir, base);
  ASSERT_FALSE(before.empty());

  Terminal t(dir.path(), base);
  ASSERT_TRUE(t.wait_for("> ")) << t.screen();
  // "бузявок" is in no base: the spelling question comes.
  std::size_t seen = t.screen().size();
  t.send("Я люблю читать про бузявок и мышей\r");
  ASSERT_TRUE(t.wait_for("[да/нет] ", seen)) << t.screen().substr(seen);
  seen = t.screen().size();
  t.send("может быть\r");
  ASSERT_TRUE(t.wait_for("Ответьте «да» или «нет» (д/н, y/n): [да/нет] ", seen)) << t.screen().substr(seen);
  seen = t.screen().size();
  t.send("да\r");
  ASSERT_TRUE(t.wait_for("VORNA: ", seen)) << t.screen().substr(seen);
  ASSERT_TRUE(t.wait_for("> ", t.screen().find("VORNA: ", seen))) << t.screen().substr(seen);

  // 26 words of 10 letters: 285 characters.
  std::string long_line;
  for (int i = 0; i < 26; ++i) long_line += std::string(i ? " " : "") + "длинноесло";
  seen = t.screen().size();
  t.send(long_line + "\r");
  ASSERT_TRUE(t.wait_for("[i] Фраза длиннее 255 знаков (в ней 285), VORNA её не приняла.", seen))
      << t.screen().substr(seen);
  ASSERT_TRUE(t.wait_for("> ", t.screen().find("[i] Фраза длиннее", seen))) << t.screen().substr(seen);
  t.send(":quit\r");
  ASSERT_TRUE(t.wait_for("Спасибо! Спасибо! Спасибо!")) << t.screen();
  EXPECT_EQ(t.wait_exit(), 0);

  // The phrase answered yes is learned; the long line is not in the base.
  const std::string after = listing(dir, base);
  ASSERT_GT(after.size(), before.size());
  EXPECT_EQ(after.compare(0, before.size(), before), 0);
  EXPECT_NE(after.find("\tЯ ЛЮБЛЮ ЧИТАТЬ ПРО БУЗЯВОК И МЫШЕЙ\n", before.size()), std::string::npos)
      << after.substr(before.size());
  EXPECT_EQ(after.find("ДЛИННОЕСЛО"), std::string::npos) << after.substr(before.size());
}

}  // namespace
