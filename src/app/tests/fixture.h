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
#include "base/table/posix_env.h"
#include "base/table/tests/temp_folder.h"
#include "base/table/workspace.h"
#include "ui/scripted/scripted_front_end.h"

namespace vorna::app::testing {

// The real file system with a clock fixed by the test.
class FixedClockEnv final : public table::Env {
 public:
  table::LocalTime time;  // 14/12/2005 12:00:00 unless set

  FixedClockEnv();
  void set_seconds_since_midnight(long seconds);

  std::unique_ptr<table::File> open(const std::filesystem::path& path, table::OpenMode mode) override {
    return real_.open(path, mode);
  }
  bool exists(const std::filesystem::path& path) override { return real_.exists(path); }
  bool remove(const std::filesystem::path& path) override { return real_.remove(path); }
  void copy(const std::filesystem::path& from, const std::filesystem::path& to) override {
    real_.copy(from, to);
  }
  table::LocalTime now() override { return time; }

 private:
  table::PosixEnv real_;
};

using table::testing::TempFolder;

// A fresh empty base (every table, every index, the CONST defaults).
struct TestBase {
  TempFolder dir;
  FixedClockEnv env;

  TestBase();
  const std::filesystem::path& path() const { return dir.path(); }
  bool has(std::string_view file) const { return std::filesystem::exists(dir.path() / file); }
  void remove(std::string_view file) const { std::filesystem::remove(dir.path() / file); }

  // Stores plain sentences (window text, CP1251) as a conversation would.
  void add_sentences(const std::vector<std::string>& bodies_cp1251);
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
