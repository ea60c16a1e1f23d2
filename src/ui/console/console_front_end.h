// The console front end: the conversation in a terminal (or any pair of
// streams).
//
// What the window would append to the transcript pane is written to `out` as
// UTF-8 lines. Each input line is one phrase (Enter in the input box); a line
// longer than the input box's 255 characters is refused with a note, never
// cut and learned. A line that starts with ":" is a command of
// the table in the .cpp (the menu's items, :import-text and :import-base with
// an optional file, :merge with archives, :help or :помощь listing them all, :quit). End of input,
// or :quit, is the user closing the window.
// Lines come from a LineReader: the line editor when standard input is a
// terminal, else the stream as it comes. A phrase the terminal has echoed is
// not shown a second time: its echo is replaced by the transcript's copy.
// An information box prints its text after "[i] ", a plain box prints its
// text; neither reads input. A yes/no question prints the question and
// " [да/нет] " and reads one line: "д", "да", "y", "yes" (any case) mean Yes,
// "н", "нет", "n", "no" mean No, end of input means No; on anything else it
// says what it takes and asks again.
// The first timer tick (the deferred start) runs before the first line is read.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

#include "ui/console/line_reader.h"
#include "ui/front_end.h"

namespace vorna::ui {

struct ConsoleOptions {
  // Standard output is a terminal: the status line and progress are shown.
  bool show_status = false;
  // Standard input is a terminal: a prompt is shown before each line, and
  // the terminal's echo has already ended the line the user typed.
  bool terminal_input = false;
  // Width of the terminal, to know how many rows an echoed line took.
  int terminal_columns = 80;
};

class ConsoleFrontEnd final : public FrontEnd, public Port {
 public:
  ConsoleFrontEnd(std::istream& in, std::ostream& out, std::ostream& err, ConsoleOptions options = {});
  // Lines from `reader`, which must outlive the front end.
  ConsoleFrontEnd(LineReader& reader, std::ostream& out, std::ostream& err, ConsoleOptions options = {});

  // Port
  void info(std::string_view text) override;
  void info_titled(std::string_view text, std::string_view title) override;
  void plain(std::string_view text) override;
  bool yes_no(std::string_view question) override;
  void append_transcript(std::string_view text) override;
  void scroll_to_end() override {}
  void focus_transcript() override {}
  void focus_input() override {}
  void set_status(std::string_view text) override;
  void cursor_wait() override {}
  void cursor_arrow() override {}
  void progress(long done, long total) override;
  // The file given with the command (":import-text FILE"), else the
  // question and the proposed file.
  std::optional<std::filesystem::path> choose_file(const FileRequest& request) override;
  // The files given with ":merge FILE...", else choose_file's one.
  std::vector<std::filesystem::path> choose_files(const FileRequest& request) override;

  // FrontEnd
  Port& port() override { return *this; }
  void run(ConversationEvents& events, std::string_view initial_transcript) override;
  void report_fatal(std::string_view message_utf8) override;

 private:
  // Writes window text (CP1251, CR LF) as UTF-8 lines.
  void write_window_text(std::string_view text);
  // Writes what the pane would get. A line break at its start is dropped
  // when a box or status line has just ended the line, so the transcript
  // shows no empty lines the window would not show.
  void write_transcript(std::string_view text);
  // A box, status line or prompt is done: end its line.
  void end_aside();
  // Starts a new line unless the output is at the start of one.
  void end_line();
  // Runs one command line (":..."); false when the user quits.
  bool command(ConversationEvents& events, std::string_view line);
  void list_commands();
  bool echoed() const { return options_.terminal_input || reader_.echoes(); }

  std::unique_ptr<LineReader> own_reader_;
  LineReader& reader_;
  std::ostream& out_;
  std::ostream& err_;
  ConsoleOptions options_;
  bool at_line_start_ = true;
  bool after_aside_ = false;
  int last_progress_step_ = -1;
  std::optional<std::filesystem::path> file_argument_;
  std::vector<std::filesystem::path> file_arguments_;  // of ":merge"
  int echo_rows_ = 0;  // rows of the phrase just echoed, while nothing else was written
};

}  // namespace vorna::ui
