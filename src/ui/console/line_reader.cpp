#include "ui/console/line_reader.h"

#ifndef _WIN32
#include <editline/readline.h>
#endif

#include <clocale>
#include <cstdlib>
#include <iostream>
#include <string>

namespace vorna::ui {

bool StreamLineReader::read(std::string& line, std::string_view) {
  if (!std::getline(in_, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

std::optional<std::filesystem::path> history_file(const char* xdg_state_home, const char* home) {
  // As the XDG rules say, a relative XDG_STATE_HOME is invalid and ignored.
  if (xdg_state_home && *xdg_state_home && std::filesystem::path(xdg_state_home).is_absolute())
    return std::filesystem::path(xdg_state_home) / "vorna" / "history";
  if (home && *home) return std::filesystem::path(home) / ".local" / "state" / "vorna" / "history";
  return std::nullopt;
}

#ifdef _WIN32
// The Windows console edits the line itself and keeps its own history;
// std::cin reads it as UTF-8 (ui/win32/console_streams.h).
std::unique_ptr<LineReader> open_line_editor(std::optional<std::filesystem::path>) {
  return std::make_unique<StreamLineReader>(std::cin);
}
#else
namespace {

constexpr int kHistoryLines = 500;

class EditLineReader final : public LineReader {
 public:
  explicit EditLineReader(std::optional<std::filesystem::path> history) : history_(std::move(history)) {
    // The editor reads multibyte (UTF-8) keys only under a locale that has
    // them; without one from the environment, C.UTF-8 serves.
    const char* ctype = std::setlocale(LC_CTYPE, "");
    const std::string chosen = ctype ? ctype : "C";
    if (chosen == "C" || chosen == "POSIX") std::setlocale(LC_CTYPE, "C.UTF-8");
    using_history();
    stifle_history(kHistoryLines);
    if (history_) read_history(history_->c_str());
  }
  ~EditLineReader() override {
    if (!history_) return;
    std::error_code ignored;
    std::filesystem::create_directories(history_->parent_path(), ignored);
    write_history(history_->c_str());
  }

  bool read(std::string& line, std::string_view prompt) override {
    const std::string p(prompt);
    char* got = readline(p.c_str());
    if (!got) return false;
    line = got;
    std::free(got);
    return true;
  }
  void remember(const std::string& line) override {
    if (line.empty()) return;
    // The same line twice in a row is kept once, as shells do.
    HIST_ENTRY* last = history_length > 0 ? history_get(history_base + history_length - 1) : nullptr;
    if (last && last->line && line == last->line) return;
    add_history(line.c_str());
  }
  bool echoes() const override { return true; }

 private:
  std::optional<std::filesystem::path> history_;
};

}  // namespace

std::unique_ptr<LineReader> open_line_editor(std::optional<std::filesystem::path> history) {
  return std::make_unique<EditLineReader>(std::move(history));
}

#endif

}  // namespace vorna::ui
