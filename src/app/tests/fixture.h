// Test fixtures of the conversation program: a clock that stands still, a
// fresh base in a temporary folder, and a conversation on it played through
// the scripted front end.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/conversation.h"
#include "base/context.h"
#include "base/program_state.h"
#include "table/tests/fixed_clock_env.h"
#include "table/tests/temp_folder.h"
#include "table/workspace.h"
#include "ui/scripted/scripted_front_end.h"

namespace vorna::app::testing {

using table::testing::FixedClockEnv;
using table::testing::TempFolder;

// The day the tests' conversations take place: 14/12/2005, noon.
inline constexpr table::LocalTime kTestDay{2005, 12, 14, 12};

// A fresh empty base (every table, every index, the CONST defaults).
struct TestBase {
  TempFolder dir;
  FixedClockEnv env{kTestDay};

  TestBase();
  const std::filesystem::path& path() const { return dir.path(); }
  bool has(std::string_view file) const { return std::filesystem::exists(dir.path() / file); }
  void remove(std::string_view file) const { std::filesystem::remove(dir.path() / file); }

  // Stores plain sentences (window text, CP1251) as a conversation would.
  void add_sentences(const std::vector<std::string>& bodies_cp1251);
  // Lists sentences 1 to `last` under each stem (UTF-8), as learning them
  // would (DOBREF): REF's two slots, then REFC records.
  void add_references(const std::vector<std::string>& stems_utf8, long last);
  // Appends `count` sentence records with empty bodies.
  void add_blank_sentences(long count);
  void add_farewells(const std::vector<std::string>& phrases_cp1251);
  void set_const(std::string_view field, std::string_view value);
  void set_const(std::string_view field, long value);
};

// A conversation on a base, its user played by the scripted front end.
struct Session {
  explicit Session(TestBase& base, ConversationOptions options = {});
  // Runs start-up and puts its transcript in the pane, as a front end would.
  void start();
  // The pane's text in UTF-8 with "\n" breaks, for readable expectations.
  std::string pane() const;

  TestBase& base;
  ui::ScriptedFrontEnd ui;
  Conversation conversation;
};

// Window text of a UTF-8 literal.
std::string w(std::string_view utf8);
// The last line of a UTF-8 text.
std::string last_line(std::string_view text);

}  // namespace vorna::app::testing
