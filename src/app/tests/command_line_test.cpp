/*
 * Drives the command-line parser and the choice of base folder through tables of cases, one row
 * per combination of arguments or surroundings. Each loop feeds a row to the function under test
 * and first settles whether it should succeed; rows expected to fail skip the checks on a result.
 * Environment and base lookups are passed in as functions, so a row describes its own variables
 * and base folders and does not depend on the machine's.
 */
#include <gtest/gtest.h>

#include <map>

#include "app/base_folder.h"
#include "app/command_line.h"

namespace vorna::app {
namespace {

using Action = CommandLine::Action;

// In the refused rows the action, console and base columns are filler: the loop moves on once it
// has seen an error text. Among them are a repeated --base, a value given to --console, --since
// without --list, and two actions at once.
TEST(CommandLine, OptionsAndErrors) {
  const struct {
    std::vector<std::string> args;
    bool ok;
    Action action;
    bool console;
    std::string base;  // "" when none
  } cases[] = {
      {{}, true, Action::kConverse, false, ""},
      {{"--console"}, true, Action::kConverse, true, ""},
      {{"--base", "/b"}, true, Action::kConverse, false, "/b"},
      {{"--console", "--base=/b"}, true, Action::kConverse, true, "/b"},
      {{"--new-base", "/n"}, true, Action::kNewBase, false, ""},
      {{"--help"}, true, Action::kHelp, false, ""},
      {{"--version", "--console"}, true, Action::kVersion, true, ""},
      {{"--base"}, false, Action::kConverse, false, ""},
      {{"--base="}, false, Action::kConverse, false, ""},
      {{"--base", "/a", "--base", "/b"}, false, Action::kConverse, false, ""},
      {{"--console=yes"}, false, Action::kConverse, false, ""},
      {{"--new-base", "/n", "--base", "/b"}, false, Action::kConverse, false, ""},
      {{"--bogus"}, false, Action::kConverse, false, ""},
      {{"phrase"}, false, Action::kConverse, false, ""},
      {{"--list"}, true, Action::kList, false, ""},
      {{"--list", "--since", "12", "--base", "/b"}, true, Action::kList, false, "/b"},
      {{"--since=3", "--list"}, true, Action::kList, false, ""},
      {{"--export-text", "f.txt", "--base=/b"}, true, Action::kExportText, false, "/b"},
      {{"--list", "--since"}, false, Action::kConverse, false, ""},
      {{"--list", "--since", "0"}, false, Action::kConverse, false, ""},
      {{"--list", "--since", "12x"}, false, Action::kConverse, false, ""},
      {{"--since", "3"}, false, Action::kConverse, false, ""},
      {{"--export-text"}, false, Action::kConverse, false, ""},
      {{"--list", "--export-text", "f"}, false, Action::kConverse, false, ""},
      {{"--list", "--console"}, false, Action::kConverse, false, ""},
      {{"--export-text", "f", "--check"}, false, Action::kConverse, false, ""},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_command_line(c.args);
    // Joins the arguments into the failure message, since the rows carry no names; the row without
    // arguments shows as an empty prefix.
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    // ASSERT rather than EXPECT, because the checks below dereference the parsed line; a mismatch
    // ends the whole test, leaving later rows unrun.
    ASSERT_EQ(parsed.line.has_value(), c.ok) << shown << parsed.error;
    if (!c.ok) {
      EXPECT_FALSE(parsed.error.empty());
      continue;
    }
    EXPECT_EQ(parsed.line->action, c.action) << shown;
    EXPECT_EQ(parsed.line->console, c.console) << shown;
    // An absent base compares as "", which is why the --new-base row expects "" here: its folder
    // goes into new_base, checked after the loop.
    EXPECT_EQ(parsed.line->base ? parsed.line->base->string() : "", c.base) << shown;
  }
  EXPECT_EQ(parse_command_line({"--new-base", "/n"}).line->new_base, "/n");
  EXPECT_EQ(parse_command_line({"--list", "--since", "12"}).line->since, 12);
  // Without --since the listing starts at sentence 1, the smallest value accepted: the table
  // refuses 0, as it does 12x.
  EXPECT_EQ(parse_command_line({"--list"}).line->since, 1);
  EXPECT_EQ(parse_command_line({"--export-text", "f.txt"}).line->export_file, "f.txt");
}

// The rows fix the order: the option, then VORNA_BASE, then the current folder if it holds a base,
// then XDG_DATA_HOME/vorna, then .local/share/vorna under HOME. A folder named by the option or
// VORNA_BASE that holds no base is an error, even when /cwd has one. An empty VORNA_BASE counts as
// unset, and a relative XDG_DATA_HOME is passed over: with "rel" and HOME=/h the result is
// /h/.local/share/vorna.
TEST(BaseFolder, RuleOfChoice) {
  const struct {
    std::optional<std::filesystem::path> option;
    std::map<std::string, std::string> vars;
    std::vector<std::string> bases;  // folders that hold CONST.DIA
    std::string folder;              // "" when an error is expected
    // True just where the choice falls on a data folder without a base: /x/vorna expects true when
    // no base exists, and false once it is among the bases.
    bool write_starter;
  } cases[] = {
      {"/opt", {{"VORNA_BASE", "/env"}}, {"/opt", "/env", "/cwd"}, "/opt", false},
      {"/opt", {}, {}, "", false},  // --base names a folder without a base
      {{}, {{"VORNA_BASE", "/env"}}, {"/env", "/cwd"}, "/env", false},
      {{}, {{"VORNA_BASE", "/env"}}, {"/cwd"}, "", false},
      {{}, {{"VORNA_BASE", ""}, {"HOME", "/h"}}, {"/cwd"}, "/cwd", false},
      {{}, {{"HOME", "/h"}, {"XDG_DATA_HOME", "/x"}}, {}, "/x/vorna", true},
      {{}, {{"HOME", "/h"}, {"XDG_DATA_HOME", "/x"}}, {"/x/vorna"}, "/x/vorna", false},
      {{}, {{"HOME", "/h"}, {"XDG_DATA_HOME", "rel"}}, {}, "/h/.local/share/vorna", true},
      {{}, {{"HOME", "/h"}}, {}, "/h/.local/share/vorna", true},
      {{}, {}, {}, "", false},
  };
  for (const auto& c : cases) {
    const auto choice = choose_base_folder(
        c.option,
        [&](const char* name) -> const char* {
          // Answers as getenv does: null for an unset variable, "" for one set to nothing. The
          // pointer stays valid through the call because it points into the row's own map.
          const auto it = c.vars.find(name);
          return it == c.vars.end() ? nullptr : it->second.c_str();
        },
        "/cwd",
        [&](const std::filesystem::path& p) {
          // Compares spelling, not identity, so a probed path must be written just as in the row.
          return std::find(c.bases.begin(), c.bases.end(), p.string()) != c.bases.end();
        });
    if (c.folder.empty()) {
      EXPECT_FALSE(choice.base) << choice.base->folder;
      EXPECT_FALSE(choice.error.empty());
      continue;
    }
    ASSERT_TRUE(choice.base) << c.folder << ": " << choice.error;
    EXPECT_EQ(choice.base->folder, c.folder);
    EXPECT_EQ(choice.base->write_starter, c.write_starter) << c.folder;
  }
  // A file where a folder is expected is named as such.
  const auto file = choose_base_folder(
      std::filesystem::path("/dev/null"), [](const char*) { return nullptr; }, "/cwd",
      [](const std::filesystem::path&) { return false; });
  // Both callbacks answer no, so the message rests on /dev/null being there and not being a
  // folder. The whole text is compared, including the option the path came from.
  EXPECT_EQ(file.error, "/dev/null (из --base) — не папка; укажите папку с базой знаний");
}

}  // namespace
}  // namespace vorna::app

namespace vorna::app {
namespace {

// The folder after --check or --repair is optional, and an option that follows is not taken for
// it: in "--repair --base /b" check_folder stays unset. Naming a folder both ways is refused.
TEST(CommandLine, CheckAndRepair) {
  const struct {
    std::vector<std::string> args;
    bool ok;
    CommandLine::Action action;
    std::string folder;  // "" when none
  } cases[] = {
      {{"--check"}, true, CommandLine::Action::kCheck, ""},
      {{"--check", "/b"}, true, CommandLine::Action::kCheck, "/b"},
      {{"--repair=/b"}, true, CommandLine::Action::kRepair, "/b"},
      {{"--repair", "--base", "/b"}, true, CommandLine::Action::kRepair, ""},
      {{"--check", "/a", "--repair"}, false, CommandLine::Action::kCheck, ""},
      {{"--check", "/a", "--base", "/b"}, false, CommandLine::Action::kCheck, ""},
      {{"--repair", "--console"}, false, CommandLine::Action::kCheck, ""},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_command_line(c.args);
    ASSERT_EQ(parsed.line.has_value(), c.ok) << c.args[0] << " " << parsed.error;
    // Refused rows end here, so their kCheck is filler.
    if (!c.ok) continue;
    EXPECT_EQ(parsed.line->action, c.action);
    EXPECT_EQ(parsed.line->check_folder.value_or("").string(), c.folder);
  }
}

}  // namespace
}  // namespace vorna::app
