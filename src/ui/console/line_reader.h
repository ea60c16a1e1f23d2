// Where the console front end gets its lines: a plain stream (a pipe, a file,
// the tests), or, when standard input is a terminal, the line editor of
// libedit, with the usual editing keys and a history of what was said that
// lasts from one run to the next.
#pragma once

#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorna::ui {

class LineReader {
 public:
  virtual ~LineReader() = default;
  // One line (UTF-8, without its line end) after showing `prompt` where the
  // reader shows prompts; false at the end of input.
  virtual bool read(std::string& line, std::string_view prompt) = 0;
  // Keeps a line the user said (a phrase or a command) for recalling later.
  virtual void remember(const std::string& line) = 0;
  // True when the reader is a terminal that has echoed the line and its end.
  virtual bool echoes() const = 0;
};

// Reads lines as they come; shows no prompt and remembers nothing.
class StreamLineReader final : public LineReader {
 public:
  explicit StreamLineReader(std::istream& in) : in_(in) {}
  bool read(std::string& line, std::string_view prompt) override;
  void remember(const std::string&) override {}
  bool echoes() const override { return false; }

 private:
  std::istream& in_;
};

// The history file: $XDG_STATE_HOME/vorna/history, by default
// ~/.local/state/vorna/history; nothing when neither variable is usable.
std::optional<std::filesystem::path> history_file(const char* xdg_state_home, const char* home);

// The line editor on standard input and output (a terminal). The history is
// read from `history` when it exists and written back, at most 500 lines, by
// the destructor (its folder is made when missing; a history that cannot be
// written is simply not kept).
std::unique_ptr<LineReader> open_line_editor(std::optional<std::filesystem::path> history);

}  // namespace vorna::ui
