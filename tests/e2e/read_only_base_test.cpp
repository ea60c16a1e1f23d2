// The real `vorna` on a base folder the user may only read (chmod -R a-w,
// as on a read-only share): it opens the base, answers, learns nothing,
// says so once, refuses the export, and leaves every file as it was.
//
// Root is not held back by file permissions, so when the test runs as root
// the program runs as the user "nobody" (setpriv); the test is skipped only
// when that cannot be done here.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "table/tests/temp_folder.h"
#include "program_runs.h"

namespace {

namespace fs = std::filesystem;

using vorna::table::testing::TempFolder;

using vorna::e2e::Outcome;
using vorna::e2e::read_file;

std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder)) files[e.path().filename().string()] = read_file(e.path());
  return files;
}

// Runs `prefix vorna arguments` in `folder` with `input` on standard input;
// the shell (this user) opens the input and output files. What the program
// printed and what it told on standard error come back together.
Outcome run(const fs::path& folder, const std::string& prefix, const std::string& arguments,
            const std::string& input) {
  Outcome o = vorna::e2e::run_vorna(folder, "VORNA_BASE= " + prefix, arguments, input);
  o.out += o.err;
  return o;
}

std::size_t occurrences(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

// Gives the folder tree back its write permission, so it can be removed.
struct Writable {
  fs::path root;
  ~Writable() {
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_write, fs::perm_options::add, ignored);
    for (const auto& e : fs::recursive_directory_iterator(root, ignored))
      fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
  }
};

TEST(ReadOnlyBase, TheRealProgramConversesOnAFolderItMayOnlyRead) {
  TempFolder dir;
  fs::permissions(dir.path(), fs::perms::all, fs::perm_options::replace);  // "nobody" must reach in
  ASSERT_EQ(run(dir.path(), "", "--new-base base", "").status, 0);
  const fs::path base = dir.path() / "base";

  const std::string prefix = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  if (!prefix.empty() && run(dir.path(), prefix, "--version", "").status != 0)
    GTEST_SKIP() << "cannot run the program as the user nobody here (setpriv)";

  Writable restore{base};
  const std::string remove_write = "chmod -R a-w '" + base.string() + "'";
  ASSERT_EQ(std::system(remove_write.c_str()), 0);
  const auto before = snapshot(base);

  const Outcome talk = run(dir.path(), prefix, "--console --base base",
                           // Words the starter base knows: no spelling question.
                           "Сегодня погода хорошая, солнце светит ярко.\n"
                           ":export\n"
                           "Большой город красивый, и книга интересная.\n");
  EXPECT_EQ(talk.status, 0) << talk.out;
  EXPECT_EQ(occurrences(talk.out, "БАЗА ЗНАНИЙ ДОСТУПНА ТОЛЬКО ДЛЯ ЧТЕНИЯ"), 1u) << talk.out;
  EXPECT_GE(occurrences(talk.out, "\nVORNA: "), 2u) << "an opening answer and answers to the phrases:\n"
                                                    << talk.out;
  EXPECT_EQ(occurrences(talk.out, "Экспорт не выполнен."), 1u) << talk.out;
  EXPECT_EQ(occurrences(talk.out, "ошибка"), 0u) << talk.out;
  EXPECT_EQ(snapshot(base), before) << "nothing written, nothing added";
}

}  // namespace
