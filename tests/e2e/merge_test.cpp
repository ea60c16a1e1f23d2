// `vorna --merge` on a fixture of archives, the way a maintainer uses it:
// one copy's export (made by the real program's :export), one archive holding
// what no copy would store, and one hostile archive, sorted and counted; a review file written, edited, accepted; then
// --accept-all, which learns nothing twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "base/new_base.h"
#include "exchange/zip_archive.h"
#include "program_runs.h"
#include "table/posix_env.h"
#include "table/create_table.h"
#include "table/tests/temp_folder.h"
#include "table/workspace.h"
#include "text/codepage.h"

namespace {

namespace fs = std::filesystem;
using vorna::e2e::Outcome;
using vorna::e2e::read_file;

// Runs the real executable in a temporary folder, each step as a separate process, and judges it
// by exit status, printed counts and files on disk. The fixture prepares the inputs: empty bases,
// text files and archives, made either by the program's own export or by hand. The tests then
// merge those archives into a base and read it back through a fresh listing, so a check sees what
// was stored and not what a process still held in memory. Inside a test the steps build on each
// other: later counts depend on what earlier runs learned.
class Merge : public ::testing::Test {
 protected:
  // Must stay declared before root_, whose initializer reads it: members are initialized in
  // declaration order.
  vorna::table::testing::TempFolder temp_;
  fs::path root_ = temp_.path();
  vorna::table::PosixEnv env_;

  // Relative names in the arguments resolve against root_. The assignment replaces any VORNA_BASE
  // inherited from the shell that runs the tests.
  Outcome run(const std::string& arguments, const std::string& input = "") {
    return vorna::e2e::run_vorna(root_, "VORNA_BASE=", arguments, input);
  }
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the next program run reads it. An existing file is replaced.
  void write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
  // The base starts without the starter sentences, which is why the tests can compare whole
  // listings and exact counts.
  fs::path new_base(const std::string& name) {
    const fs::path folder = root_ / name;
    fs::create_directories(folder);
    vorna::create_empty_base(env_, folder);
    return folder;
  }
  // Another copy: a base that learns `lines` and exports them (the real
  // program: --merge --accept, then :export in the console).
  fs::path exported(const std::string& name, const std::vector<std::string>& lines) {
    const fs::path folder = new_base(name);
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    write(root_ / (name + ".txt"), text);
    const Outcome learned = run("--merge --base " + name + " --accept " + name + ".txt");
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, so they do not compile
    // in a function that returns a path.
    EXPECT_EQ(learned.status, 0) << learned.out << learned.err;
    const Outcome e = run("--console --base " + name, ":export\n:quit\n");
    EXPECT_TRUE(fs::exists(folder / "SENDME.ZIP")) << e.out << e.err;
    const fs::path archive = root_ / (name + ".ZIP");
    // Moves the archive out under its own name, so that commands can say a.ZIP. The base folder
    // stays, and a test takes a table file from it later.
    fs::rename(folder / "SENDME.ZIP", archive);
    return archive;
  }
  // An archive as an export makes it, with these bodies (UTF-8, stored
  // plain): for sentences no copy would store, which an archive may still hold.
  fs::path made(const std::string& name, const std::vector<std::string>& bodies) {
    const fs::path scratch = root_ / (name + "-pair");
    fs::create_directories(scratch);
    vorna::table::create_table(env_, scratch / "NSENTNEW.DIA", {{"NPOZ", 'N', 10, 0}, {"KOLISP", 'N', 1, 0}});
    std::string sentnew;
    {
      vorna::table::Workspace ws(env_, scratch);
      ws.set_exclusive(true);
      ws.open_table("NSENTNEW.DIA");
      for (const auto& b : bodies) {
        // Converted before it is measured: NPOZ counts bytes of SENTNEW, and CP866 has one byte a
        // letter where UTF-8 has two for Cyrillic.
        sentnew += vorna::text::utf8_to_cp866(b);
        ws.append_blank();
        // The running length, that is, where this body ends. Two bodies of 26 letters each give 26
        // and 52; a body begins where the one before it ended.
        ws.put("NPOZ", static_cast<vorna::table::Number>(sentnew.size()));
        ws.unlock();
      }
      // The table is closed before its file is read into the archive below.
      ws.close_all();
    }
    const fs::path archive = root_ / (name + ".ZIP");
    write(archive, vorna::exchange::build_zip({{"NSENTNEW.DIA", read_file(scratch / "NSENTNEW.DIA")},
                                               {"SENTNEW", sentnew}}));
    return archive;
  }
  std::vector<std::string> listed(const std::string& base) {
    const Outcome o = run("--list --base " + base);
    EXPECT_EQ(o.status, 0) << o.err;
    std::vector<std::string> out;
    std::istringstream in(o.out);
    // Drops the number before the tab. A line without a tab is kept whole, since npos + 1 wraps to
    // 0.
    for (std::string line; std::getline(in, line);) out.push_back(line.substr(line.find('\t') + 1));
    return out;
  }
};

TEST_F(Merge, SortsCountsReviewsAndLearnsOnlyWhatTheReviewKept) {
  new_base("base");
  // Only the beginning of a word, in lower case; it still has to catch КАПУСТА in archive b.
  write(root_ / "base" / "STOPLIST.TXT", "капуст\n");
  write(root_ / "seed.txt", "Эта фраза уже есть в базе\n");
  ASSERT_EQ(run("--merge --base base --accept seed.txt").status, 0);

  exported("a", {"Эта фраза уже есть в базе.", "Общая фраза двух архивов", "Только в архиве А про море"});
  // The first body repeats a phrase of archive a but for case, a doubled space and the full stop,
  // and must count as a repeat.
  made("b", {"ОБЩАЯ ФРАЗА  ДВУХ АРХИВОВ.", "ТОЛЬКО В АРХИВЕ Б ПРО ГОРЫ", "КАПУСТА РАСТЕТ В ОГОРОДЕ У БАБУШКИ",
             "Я ПРИШЕЛ ДОМОЙ ПОЗДНО ВЕЧЕРОМ"});
  // Hostile: a member no export holds.
  write(root_ / "EVIL.ZIP", vorna::exchange::build_zip({{"NSENTNEW.DIA", read_file(root_ / "a" / "NSENT.DIA")},
                                                        {"SENTNEW", "X"},
                                                        {"RUNME.EXE", "MZ"}}));

  // The unreadable archive stands between the two good ones: b.ZIP must still be read after it,
  // though the exit status becomes 1.
  const Outcome review = run("--merge --base base a.ZIP EVIL.ZIP b.ZIP --review review.txt");
  EXPECT_EQ(review.status, 1) << "one archive was not read";
  const std::string table = review.out;
  EXPECT_NE(table.find("a.ZIP: фраз 3: новых 2, уже в базе 1, повторов 0, со словами из стоп-списка 0, "
                       "не выучиваемых 0"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("EVIL.ZIP: не прочитан."), std::string::npos) << table;
  // The four bodies fall one into each class: new, repeat, stop list, not learnable. The repeat is
  // charged to b because a.ZIP comes first on the command line.
  EXPECT_NE(table.find("b.ZIP: фраз 4: новых 1, уже в базе 0, повторов 1, со словами из стоп-списка 1, "
                       "не выучиваемых 1"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("Всего: архивов прочитано 2 из 3; новых 3,"), std::string::npos) << table;

  const std::string file = read_file(root_ / "review.txt");
  // One unbroken match, so it also proves that the shared phrase appears once, under the first
  // archive, and that EVIL.ZIP leaves no line between the two groups.
  EXPECT_NE(file.find("# архив: " + (root_ / "a.ZIP").string() + "\nОБЩАЯ ФРАЗА ДВУХ АРХИВОВ\n"
                      "ТОЛЬКО В АРХИВЕ А ПРО МОРЕ\n# архив: " + (root_ / "b.ZIP").string() +
                      "\nТОЛЬКО В АРХИВЕ Б ПРО ГОРЫ\n"),
            std::string::npos)
      << file;
  EXPECT_EQ(listed("base").size(), 1u) << "a review learns nothing";

  // The maintainer deletes one line, corrects another and adds a comment.
  std::string edited = std::regex_replace(file, std::regex("ТОЛЬКО В АРХИВЕ А ПРО МОРЕ\n"), "");
  // Lower case on purpose: the listing below expects the correction in capitals.
  edited = std::regex_replace(edited, std::regex("ПРО ГОРЫ"), "про высокие горы");
  write(root_ / "review.txt", edited + "# конец\n");
  // The refusal must leave the edited file alone, since the next command accepts it.
  EXPECT_EQ(run("--merge --base base --review review.txt a.ZIP").status, 1) << "an existing file is kept";
  const Outcome accept = run("--merge --base base --accept review.txt");
  EXPECT_EQ(accept.status, 0) << accept.out << accept.err;
  // Three new phrases less the deleted one; the headings and the added comment are not counted as
  // phrases.
  EXPECT_NE(accept.out.find("Выучено новых фраз: 2."), std::string::npos) << accept.out;
  EXPECT_EQ(listed("base"), (std::vector<std::string>{"ЭТА ФРАЗА УЖЕ ЕСТЬ В БАЗЕ", "ОБЩАЯ ФРАЗА ДВУХ АРХИВОВ",
                                                      "ТОЛЬКО В АРХИВЕ Б ПРО ВЫСОКИЕ ГОРЫ"}));

  // Everything new at once; what is there already is not learned again.
  const Outcome all = run("--merge --base base a.ZIP b.ZIP --accept-all");
  EXPECT_EQ(all.status, 0) << all.out << all.err;
  // The two are the phrase deleted from the review and the uncorrected ПРО ГОРЫ, which differs
  // from the corrected one in the base. So deleting a line does not bar the phrase from later
  // merges, and 3 + 2 gives the 5 below.
  EXPECT_NE(all.out.find("Выучено новых фраз: 2."), std::string::npos) << all.out;
  EXPECT_EQ(listed("base").size(), 5u);
  const Outcome check = run("--check base");
  EXPECT_EQ(check.status, 0) << check.out;
}

// The console's :merge: the counts, one question for all the new ones.
TEST_F(Merge, TheConsoleMergesAfterOneQuestion) {
  new_base("base");
  made("a", {"Первая фраза архива про реку", "Вторая фраза архива про лес"});
  made("b", {"Первая фраза архива про реку.", "Третья фраза другого архива"});
  const Outcome declined = run("--console --base base", ":merge a.ZIP b.ZIP\nнет\n:quit\n");
  EXPECT_NE(declined.out.find("новых 2, уже в базе 0, повторов 0"), std::string::npos) << declined.out;
  // Two from a.ZIP and one from b.ZIP, whose first phrase is a repeat.
  EXPECT_NE(declined.out.find("Выучить все новые фразы (3)? [да/нет]"), std::string::npos) << declined.out;
  EXPECT_TRUE(listed("base").empty());

  // Still three new ones, as the declined run stored nothing. One name is quoted to show that both
  // spellings are taken.
  const Outcome merged = run("--console --base base", ":merge a.ZIP \"b.ZIP\"\nда\n:quit\n");
  EXPECT_NE(merged.out.find("Выучено новых фраз: 3."), std::string::npos) << merged.out;
  EXPECT_EQ(listed("base"), (std::vector<std::string>{"ПЕРВАЯ ФРАЗА АРХИВА ПРО РЕКУ", "ВТОРАЯ ФРАЗА АРХИВА ПРО ЛЕС",
                                                      "ТРЕТЬЯ ФРАЗА ДРУГОГО АРХИВА"}));
}

TEST_F(Merge, CommandLineFaultsAreRefused) {
  new_base("base");
  // In turn: nothing to merge, two outcomes at once, an archive together with --accept, and a
  // review or an archive without --merge. Status 2 marks a refused command line; the well-formed
  // command below, whose file is absent, ends with 1.
  for (const char* args : {"--merge --base base", "--merge --base base a.ZIP --review r.txt --accept-all",
                           "--merge --base base a.ZIP --accept r.txt", "--review r.txt", "a.ZIP"}) {
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 2) << args << ": " << o.err;
  }
  const Outcome missing = run("--merge --base base --accept nowhere.txt");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("nowhere.txt"), std::string::npos) << missing.err;
}

}  // namespace
