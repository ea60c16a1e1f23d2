// A small knowledge base in a temporary folder, opened for a conversation as
// start-up opens it, with a clock the test sets and a port that records what
// the user would see and answers questions from a script.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "table/env.h"
#include "table/posix_env.h"
#include "table/tests/fixed_clock_env.h"
#include "table/tests/temp_folder.h"
#include "table/workspace.h"
#include "ui/scripted/scripted_front_end.h"

namespace vorna::engine_test {

using table::testing::FixedClockEnv;

// One record to add to a table of the base: field name -> value (CP866 text
// for character fields, decimal digits for numeric ones).
using Row = std::vector<std::pair<std::string, std::string>>;

class TestBase {
 public:
  // An empty base (create_empty_base), shared when `shared` is true;
  // `prepare` may change its files before it is opened.
  explicit TestBase(bool shared = false,
                    const std::function<void(const std::filesystem::path&)>& prepare = {});
  ~TestBase();

  Context& c() { return *context_; }
  table::Workspace& ws() { return *ws_; }
  ProgramState& st() { return st_; }
  FixedClockEnv& clock() { return clock_; }
  ui::ScriptedFrontEnd& ui() { return ui_; }  // answers No once its queue is empty
  const std::filesystem::path& folder() const { return folder_; }

  void add_row(std::string_view table, const Row& row);
  // Learns a phrase (UTF-8) as the text import does: import mode, stored
  // whatever its length, references recorded. Returns its sentence number (0
  // when it was not stored).
  long learn(std::string_view utf8);
  // Starts a new run on what the base now holds: LASTNAC, weights, ISENT,
  // NOMFR, POLCHEL, pair marks and runner-up as start-up leaves them.
  void begin_run();
  // Sets a CONST setting for this run (as OPENALL would have read it).
  ConstSettings& settings() { return st_.settings; }

  // Sentence record access.
  long sentence_count();
  long KOLISP(long sentence);
  bool scrambled(long sentence);
  std::string body_utf8(long sentence);  // plain text (unscrambled), UTF-8

 private:
  table::testing::TempFolder temp_;
  std::filesystem::path folder_;  // the base, a folder inside temp_
  table::PosixEnv files_;
  FixedClockEnv clock_;  // 01/01/2000 00:00:00 unless a test sets it
  ui::ScriptedFrontEnd ui_;
  ProgramState st_;
  std::unique_ptr<table::Workspace> ws_;
  std::unique_ptr<Context> context_;
};

// Grows a table file of the base by `count` blank records, written directly
// in the dBASE III layout (much faster than appending them one by one).
// REQUIRES: the table is not open.
void add_blank_records(const std::filesystem::path& table_file, long count);

// CP866 <-> UTF-8 shorthands for assertions.
std::string u8(std::string_view cp866);
std::string cp(std::string_view utf8);

}  // namespace vorna::engine_test
