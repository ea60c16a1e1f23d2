#include "ui/console/console_front_end.h"

#include "text/codepage.h"
#include "text/window_text.h"

namespace vorna::ui {

namespace {

using text::operator""_1251;

constexpr std::size_t kInputLimit = 255;  // the input box's length

class LineInput final : public InputBox {
 public:
  explicit LineInput(std::string text) : text_(std::move(text)) {}
  std::string text() const override { return text_; }
  void clear() override { text_.clear(); }

 private:
  std::string text_;
};

bool read_line(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool means_yes(std::string_view answer_utf8) {
  const std::string a =
      text::latin_upper(text::CONVRB(text::utf8_to_cp1251(text::trim(answer_utf8))));
  static const std::string da = "Д"_1251, dada = "ДА"_1251;
  return a == da || a == dada || a == "Y" || a == "YES";
}

}  // namespace

ConsoleFrontEnd::ConsoleFrontEnd(std::istream& in, std::ostream& out, std::ostream& err,
                                 ConsoleOptions options)
    : in_(in), out_(out), err_(err), options_(options) {}

void ConsoleFrontEnd::end_line() {
  if (!at_line_start_) {
    out_ << '\n';
    at_line_start_ = true;
  }
}

void ConsoleFrontEnd::write_window_text(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (char ch : text)
    if (ch != '\r') plain += ch;
  if (plain.empty()) return;
  out_ << text::cp1251_to_utf8(plain);
  at_line_start_ = plain.back() == '\n';
  out_.flush();
}

void ConsoleFrontEnd::end_aside() {
  end_line();
  after_aside_ = true;
}

void ConsoleFrontEnd::write_transcript(std::string_view text) {
  if (after_aside_ && at_line_start_) {
    if (text::begins_with(text, "\r\n")) text.remove_prefix(2);
    else if (text::begins_with(text, "\n")) text.remove_prefix(1);
  }
  after_aside_ = false;
  write_window_text(text);
}

void ConsoleFrontEnd::info(std::string_view text) {
  end_line();
  out_ << "[i] ";
  write_window_text(text);
  end_aside();
}

void ConsoleFrontEnd::info_titled(std::string_view text, std::string_view title) {
  end_line();
  out_ << "[i] ";
  write_window_text(title);
  out_ << ": ";
  write_window_text(text);
  end_aside();
}

void ConsoleFrontEnd::plain(std::string_view text) {
  end_line();
  write_window_text(text);
  end_aside();
}

bool ConsoleFrontEnd::yes_no(std::string_view question) {
  end_line();
  write_window_text(question);
  out_ << " [да/нет] " << std::flush;
  at_line_start_ = false;
  std::string answer;
  const bool got = read_line(in_, answer);
  // A terminal echoes the answer and its newline; a pipe does not.
  if (options_.terminal_input) at_line_start_ = true;
  end_aside();
  return got && means_yes(answer);
}

void ConsoleFrontEnd::append_transcript(std::string_view text) { write_transcript(text); }

void ConsoleFrontEnd::set_status(std::string_view text) {
  if (!options_.show_status) return;
  end_line();
  out_ << "-- ";
  write_window_text(text);
  end_aside();
}

void ConsoleFrontEnd::progress(long done, long total) {
  if (!options_.show_status || total <= 0) return;
  const int step = static_cast<int>(done * 10 / total);
  if (step == last_progress_step_) return;
  last_progress_step_ = step;
  end_line();
  out_ << "-- " << step * 10 << "%\n" << std::flush;
  after_aside_ = true;
  if (done >= total) last_progress_step_ = -1;
}

void ConsoleFrontEnd::report_fatal(std::string_view message_utf8) {
  end_line();
  out_.flush();
  err_ << "vorna: " << message_utf8 << '\n' << std::flush;
}

bool ConsoleFrontEnd::command(ConversationEvents& events, std::string_view line) {
  const std::string_view name = text::trim(line);
  struct Entry {
    std::string_view name;
    MenuCommand command;
  };
  static constexpr Entry kMenu[] = {
      {":import-base", MenuCommand::kImportBase}, {":import-text", MenuCommand::kImportText},
      {":export", MenuCommand::kExportBase},      {":purpose", MenuCommand::kPurpose},
      {":author", MenuCommand::kAuthor},          {":thanks", MenuCommand::kThanks},
  };
  if (name == ":quit") return false;
  for (const Entry& e : kMenu) {
    if (name == e.name) {
      events.menu(e.command);
      return true;
    }
  }
  end_line();
  out_ << "[i] unknown command " << name
       << "; commands: :import-base :import-text :export :purpose :author :thanks :quit\n";
  after_aside_ = true;
  return true;
}

void ConsoleFrontEnd::run(ConversationEvents& events, std::string_view initial_transcript) {
  write_transcript(initial_transcript);
  events.tick();
  std::string line;
  while (!events.finished()) {
    if (options_.terminal_input) {
      end_line();
      out_ << "> " << std::flush;
    }
    if (!read_line(in_, line)) {
      events.close();
      break;
    }
    if (options_.terminal_input) {
      at_line_start_ = true;  // the terminal echoed the newline
      after_aside_ = true;
    }
    if (!line.empty() && line.front() == ':') {
      if (!command(events, line)) {
        events.close();
        break;
      }
      continue;
    }
    // What the window text cannot hold (emoji, other scripts) is left out, so
    // it is never learned as "?".
    std::string phrase = text::utf8_to_cp1251_holdable(line);
    if (phrase.size() > kInputLimit) phrase.resize(kInputLimit);
    LineInput input(std::move(phrase));
    events.enter(input);
  }
  end_line();
  out_.flush();
}

}  // namespace vorna::ui
