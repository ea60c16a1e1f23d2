// What the exchange routines share: paths in messages, the way back to the
// conversation, the counters they leave in CONST, and throttled progress
// reports.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/context.h"

namespace vorna::exchange {

// A path as messages show it: the full path, in window text (CP1251).
std::string shown_path(const std::filesystem::path& path);

// Why `path` cannot be read as a file to import (CP1251: "это папка", "это
// именованный канал (FIFO)", ...), or nothing for a regular file or a
// missing one (whose open says so). Asked before the open, which a pipe
// would otherwise hold until a writer came.
std::optional<std::string> not_a_file_to_read(table::Env& env, const std::filesystem::path& path);

// Why an import learns nothing when st.sent_writable is false (CP1251): the
// base is read only, or SENT alone cannot be written.
std::string no_place_to_learn(const Context& c);

// The conversation resumes: IDIAL "Д", the arrow cursor and the usual prompt
// in the status line.
void return_to_conversation(ProgramState& st, ui::Port& ui);


// The message of an import stopped at the ceiling of the base: the file, the
// place it stopped ("строке" 12 / "фразе" 12), and how much was learned
// before ("Выучено строк: " 11). Window text.
std::string base_full_stop(const std::string& file, const std::string& place, long at,
                           const std::string& learned_words, long learned);

// Hands ui.progress(done, total) about two hundred updates over a whole
// import, and always the last one, so a front end that redraws on each call
// does not slow a long import down.
class ProgressReport {
 public:
  ProgressReport(ui::Port& ui, long total);
  void done(long n);

 private:
  ui::Port& ui_;
  long total_;
  long step_;
  long next_ = 0;
};

}  // namespace vorna::exchange
