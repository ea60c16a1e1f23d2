/*
 * Holds a conversation over a line reader and two output streams. The run loop reads a line and
 * either carries out a colon command or hands the line to the events as a phrase; replies,
 * questions and notices come back through the output methods. Those methods share three pieces of
 * state: whether the cursor is at the start of a row, whether the last output was an aside, and
 * how many rows the echoed phrase still occupies. Anything that writes to the output has to keep
 * them true, or blank rows appear and the wrong rows are erased. Window text is CP1251 inside and
 * becomes UTF-8 only when written.
 */
#include "ui/console/console_front_end.h"

#include <algorithm>
#include <optional>

#include "text/codepage.h"
#include "text/window_text.h"

namespace vorna::ui {

namespace {

using text::operator""_1251;

constexpr std::size_t kInputLimit = 255;  // the input box's length

// Holds one phrase, already converted to CP1251. The run loop makes a new one on the stack for
// each phrase, so a reference to it must not be kept after enter returns.
class LineInput final : public InputBox {
 public:
  explicit LineInput(std::string text) : text_(std::move(text)) {}
  std::string text() const override { return text_; }
  void clear() override { text_.clear(); }

 private:
  std::string text_;
};

// The console's commands. A menu command runs the menu item; the others are
// the console's own.
struct Command {
  std::string_view name;
  std::string_view alias;  // another name, or ""
  enum class Kind { kMenu, kHelp, kQuit } kind;
  // Acted on only for kMenu; the help and quit rows carry kPurpose just to fill the field.
  MenuCommand menu;
  bool takes_file;        // an optional file after the name
  std::string_view help;  // UTF-8
};

// Names are compared whole, so :forget and :forget-answer cannot be confused whatever their order.
// The order here is the order of the :help list.
constexpr Command kCommands[] = {
    {":import-base", "", Command::Kind::kMenu, MenuCommand::kImportBase, true,
     "импорт фраз другой копии VORNA: архив SENDME*.ZIP или распакованный NSENTNEW.DIA"},
    {":merge", "", Command::Kind::kMenu, MenuCommand::kMergeArchives, true,
     "слияние архивов SENDME*.ZIP других копий: счёт фраз и один вопрос обо всех новых"},
    {":import-text", "", Command::Kind::kMenu, MenuCommand::kImportText, true,
     "импорт фраз из текстового файла, по одной на строке (без ФАЙЛА: FRAZ.TXT в папке базы)"},
    {":export", "", Command::Kind::kMenu, MenuCommand::kExportBase, false, "экспорт новых фраз в архив SENDME.ZIP"},
    {":forget", "", Command::Kind::kMenu, MenuCommand::kForget, false,
     "забыть последнюю фразу, которой вы научили VORNA в этом разговоре"},
    {":forget-answer", "", Command::Kind::kMenu, MenuCommand::kForgetAnswer, false,
     "забыть последний ответ VORNA, чтобы она больше так не отвечала"},
    {":purpose", "", Command::Kind::kMenu, MenuCommand::kPurpose, false, "назначение программы"},
    {":author", "", Command::Kind::kMenu, MenuCommand::kAuthor, false, "об авторе"},
    {":thanks", "", Command::Kind::kMenu, MenuCommand::kThanks, false, "благодарность"},
    {":help", ":помощь", Command::Kind::kHelp, MenuCommand::kPurpose, false, "этот список команд"},
    {":quit", "", Command::Kind::kQuit, MenuCommand::kPurpose, false, "попрощаться и выйти (как и конец ввода)"},
};

// Code points of a UTF-8 text: the columns it takes in a terminal (the
// scripts of the window code page are all one column wide).
int columns_of(std::string_view utf8) {
  // A byte of the form 10xxxxxx continues a character and is not counted: "да" is 4 bytes but 2
  // columns.
  int n = 0;
  for (unsigned char ch : utf8)
    if ((ch & 0xC0) != 0x80) ++n;
  return n;
}

// The files after ":merge": separated by blanks; a name with blanks in it
// goes in double quotes.
std::vector<std::filesystem::path> split_files(std::string_view argument) {
  std::vector<std::filesystem::path> files;
  std::string name;
  // `any` records that a name has begun, so several blanks in a row give no empty names. A.ZIP "B
  // C.ZIP" gives two files. An unclosed quote takes in the rest of the line.
  bool quoted = false, any = false;
  for (char ch : argument) {
    if (ch == '"') {
      quoted = !quoted;
      any = true;
    } else if ((ch == ' ' || ch == '\t') && !quoted) {
      if (any) files.emplace_back(name);
      name.clear();
      any = false;
    } else {
      name += ch;
      any = true;
    }
  }
  if (any) files.emplace_back(name);
  return files;
}

// The error_code form reports a failure by an empty path instead of throwing; the name is then
// used as it was typed.
std::filesystem::path absolute_path(const std::filesystem::path& p) {
  std::error_code ignored;
  const std::filesystem::path full = std::filesystem::absolute(p, ignored);
  return full.empty() ? p : full;
}

// Yes or No for an answer to a yes/no question; nothing for any other answer.
std::optional<bool> yes_or_no(std::string_view answer_utf8) {
  // CONVRB raises the Russian letters but leaves most Latin ones, so latin_upper has to follow for
  // "yes" to equal "YES".
  const std::string a =
      text::latin_upper(text::CONVRB(text::utf8_to_cp1251(text::trim(answer_utf8))));
  static const std::string da = "Д"_1251, dada = "ДА"_1251, n = "Н"_1251, net = "НЕТ"_1251;
  if (a == da || a == dada || a == "Y" || a == "YES") return true;
  if (a == n || a == net || a == "N" || a == "NO") return false;
  return std::nullopt;
}

}  // namespace

// reader_ is bound to the object own_reader_ holds, so own_reader_ must be declared before it in
// the class: members are initialised in order of declaration.
ConsoleFrontEnd::ConsoleFrontEnd(std::istream& in, std::ostream& out, std::ostream& err,
                                 ConsoleOptions options)
    : own_reader_(std::make_unique<StreamLineReader>(in)),
      reader_(*own_reader_),
      out_(out),
      err_(err),
      options_(options) {}

// Here the reader belongs to the caller and has to outlive this object.
ConsoleFrontEnd::ConsoleFrontEnd(LineReader& reader, std::ostream& out, std::ostream& err,
                                 ConsoleOptions options)
    : reader_(reader), out_(out), err_(err), options_(options) {}

// Calling this twice in a row adds only one newline. The echo count is dropped because other
// output is about to follow the typed phrase, which can then no longer be replaced.
void ConsoleFrontEnd::end_line() {
  echo_rows_ = 0;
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
  // A text of nothing but CR writes nothing and must leave the cursor and echo state as they were.
  if (plain.empty()) return;
  echo_rows_ = 0;
  out_ << text::cp1251_to_utf8(plain);
  at_line_start_ = plain.back() == '\n';
  out_.flush();
}

// Closes a notice that is not part of the transcript. The row is already ended here, so the next
// transcript piece can drop its own leading line break.
void ConsoleFrontEnd::end_aside() {
  end_line();
  after_aside_ = true;
}

void ConsoleFrontEnd::write_transcript(std::string_view text) {
  if (echo_rows_ > 0) {
    // The terminal still shows the phrase as it was typed, and nothing since:
    // the pane's copy takes its place (cursor up over it, clear to the end).
    out_ << "\x1b[" << echo_rows_ << "A\r\x1b[J";
    echo_rows_ = 0;
    at_line_start_ = true;
    after_aside_ = true;
  }
  // After an aside, "\r\nПривет" would leave an empty row before the word. Only one line break is
  // removed, so further blank lines in the text remain.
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

// Asks until the answer is a clear yes or no; the end of the input counts as No, which also keeps
// a closed pipe from looping forever.
bool ConsoleFrontEnd::yes_no(std::string_view question) {
  end_line();
  write_window_text(question);
  for (;;) {
    out_ << " [да/нет] " << std::flush;
    at_line_start_ = false;
    std::string answer;
    const bool got = reader_.read(answer, "");
    // A terminal echoes the answer and its newline; a pipe does not.
    if (echoed()) at_line_start_ = true;
    if (!got) {
      end_aside();
      return false;
    }
    if (const std::optional<bool> meant = yes_or_no(answer)) {
      end_aside();
      return *meant;
    }
    // A guess either way could drop a phrase or forget one: ask again.
    end_line();
    out_ << "Ответьте «да» или «нет» (д/н, y/n):";
  }
}

void ConsoleFrontEnd::append_transcript(std::string_view text) { write_transcript(text); }

void ConsoleFrontEnd::set_status(std::string_view text) {
  if (!options_.show_status) return;
  end_line();
  out_ << "-- ";
  write_window_text(text);
  end_aside();
}

// Prints only when a new tenth is reached: 37 of 120 gives step 3, shown as 30%, and further calls
// are silent until 48. A total of zero or less is turned away before the division.
void ConsoleFrontEnd::progress(long done, long total) {
  if (!options_.show_status || total <= 0) return;
  const int step = static_cast<int>(done * 10 / total);
  if (step == last_progress_step_) return;
  last_progress_step_ = step;
  end_line();
  out_ << "-- " << step * 10 << "%\n" << std::flush;
  after_aside_ = true;
  // Forgets the last step, so that the next job prints its first line even if it starts at the
  // same tenth.
  if (done >= total) last_progress_step_ = -1;
}

void ConsoleFrontEnd::report_fatal(std::string_view message_utf8) {
  end_line();
  // Flushed first, so that earlier output appears before the error when both streams go to one
  // terminal.
  out_.flush();
  err_ << "vorna: " << message_utf8 << '\n' << std::flush;
}

std::optional<std::filesystem::path> ConsoleFrontEnd::choose_file(const FileRequest& request) {
  if (!file_argument_) return Port::choose_file(request);
  std::optional<std::filesystem::path> chosen = std::move(file_argument_);
  // Moving from an optional leaves it holding a value, so it needs the reset; a second request in
  // the same command then goes to Port.
  file_argument_.reset();
  return absolute_path(*chosen);
}

std::vector<std::filesystem::path> ConsoleFrontEnd::choose_files(const FileRequest& request) {
  if (file_arguments_.empty()) return Port::choose_files(request);
  std::vector<std::filesystem::path> chosen;
  for (const auto& f : file_arguments_) chosen.push_back(absolute_path(f));
  // The typed names serve one request only; the next one goes to Port.
  file_arguments_.clear();
  return chosen;
}

void ConsoleFrontEnd::list_commands() {
  end_line();
  out_ << "[i] Команды (строка, начинающаяся с «:»); любая другая строка — фраза для VORNA:\n";
  for (const Command& c : kCommands) {
    std::string names(c.name);
    if (!c.alias.empty()) names += std::string(" или ") + std::string(c.alias);
    if (c.takes_file) names += c.menu == MenuCommand::kMergeArchives ? " ФАЙЛ..." : " [ФАЙЛ]";
    // Measured in columns, since Cyrillic takes two bytes a letter. ":help или :помощь" is 17
    // columns wide and gets 7 blanks to reach column 24; a name of 24 or more gets one.
    const int width = columns_of(names);
    out_ << "  " << names << std::string(width < 24 ? 24 - width : 1, ' ') << c.help << '\n';
  }
  out_ << std::flush;
  after_aside_ = true;
}

// Returns false only for :quit. Unknown commands and refused arguments are reported here and give
// true, so the conversation goes on.
bool ConsoleFrontEnd::command(ConversationEvents& events, std::string_view line) {
  const std::string_view trimmed = text::trim(line);
  const std::size_t blank = trimmed.find_first_of(" \t");
  const std::string_view name = trimmed.substr(0, blank);
  const std::string_view argument = blank == std::string_view::npos ? "" : text::trim(trimmed.substr(blank));
  for (const Command& c : kCommands) {
    if (name != c.name && (c.alias.empty() || name != c.alias)) continue;
    if (!argument.empty() && !c.takes_file) {
      end_line();
      out_ << "[i] команда " << name << " пишется без продолжения; список команд: :help\n";
      after_aside_ = true;
      return true;
    }
    switch (c.kind) {
      case Command::Kind::kQuit: return false;
      case Command::Kind::kHelp: list_commands(); return true;
      case Command::Kind::kMenu:
        // :merge splits the rest of the line into several names; the other commands take it whole
        // as one path, so blanks in it need no quotes.
        if (!argument.empty() && c.menu == MenuCommand::kMergeArchives) file_arguments_ = split_files(argument);
        else if (!argument.empty()) file_argument_ = std::filesystem::path(std::string(argument));
        events.menu(c.menu);
        // A menu item may finish without asking for a file. The leftover name is dropped here, or
        // a later command would pick it up.
        file_argument_.reset();
        file_arguments_.clear();
        return true;
    }
  }
  end_line();
  out_ << "[i] неизвестная команда " << name << "; список команд: :help\n";
  after_aside_ = true;
  return true;
}

void ConsoleFrontEnd::run(ConversationEvents& events, std::string_view initial_transcript) {
  write_transcript(initial_transcript);
  events.tick();
  std::string line;
  // When the events report the end themselves, close is not called; it is called only for :quit
  // and the end of the input.
  while (!events.finished()) {
    static constexpr std::string_view kPrompt = "> ";
    if (echoed()) end_line();
    // A reader that echoes gets the prompt as an argument instead, so it is not shown twice.
    if (options_.terminal_input && !reader_.echoes()) out_ << kPrompt << std::flush;
    if (!reader_.read(line, reader_.echoes() ? kPrompt : "")) {
      events.close();
      break;
    }
    if (echoed()) {
      at_line_start_ = true;  // the terminal echoed the newline
      after_aside_ = true;
    }
    if (!text::trim(line).empty()) reader_.remember(line);
    // Only a colon in the very first column makes a command; after a blank it is part of a phrase.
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
    // CP1251 has one byte per character, so the size is the number of characters.
    if (phrase.size() > kInputLimit) {
      // The window's input box takes no more; cut here, the phrase would be
      // learned ending mid-word.
      end_line();
      out_ << "[i] Фраза длиннее " << kInputLimit << " знаков (в ней " << phrase.size()
           << "), VORNA её не приняла. Скажите её короче или разбейте на несколько фраз.\n"
           << std::flush;
      after_aside_ = true;
      continue;
    }
    // Only a terminal that shows what is written can have its echo replaced.
    if (echoed() && options_.show_status) {
      const int width = std::max(1, options_.terminal_columns);
      // Rounds up to whole rows: with 80 columns, a 79-column line and the 2-column prompt make
      // 81, so 2 rows. The line is measured as typed, not as converted, because that is what the
      // terminal shows.
      echo_rows_ = std::max(1, (static_cast<int>(kPrompt.size()) + columns_of(line) + width - 1) / width);
    }
    LineInput input(std::move(phrase));
    // The echo count must be set before this call, because the first transcript text written
    // during it replaces the typed rows.
    events.enter(input);
  }
  // Leaves the cursor at the start of a row for whatever uses the terminal next.
  end_line();
  out_.flush();
}

}  // namespace vorna::ui
