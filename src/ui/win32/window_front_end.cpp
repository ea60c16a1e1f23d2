#include "ui/win32/window_front_end.h"

#include <windows.h>
#include <commctrl.h>

#include <iostream>

#include "ui/win32/conversation_window.h"
#include "ui/win32/file_dialog.h"
#include "ui/win32/progress_box.h"
#include "ui/win32/review_dialog.h"
#include "ui/win32/window_text.h"

namespace vorna::ui::win32 {

namespace {

// Watches the thread's windows while a yes/no box is up: the box, when it is
// activated, gets its buttons' Russian names.
LRESULT CALLBACK name_yes_no_buttons(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_ACTIVATE) {
    const HWND box = reinterpret_cast<HWND>(w);
    if (GetDlgItem(box, IDYES) && GetDlgItem(box, IDNO)) {
      SetDlgItemTextW(box, IDYES, L"&Да");
      SetDlgItemTextW(box, IDNO, L"&Нет");
    }
  }
  return CallNextHookEx(nullptr, code, w, l);
}

class WindowFrontEnd final : public FrontEnd, public Port {
 public:
  ~WindowFrontEnd() override {
    progress_box_.reset();
    stoppable_.reset();
  }

  // Port
  void info(std::string_view text) override { box(text, L"", MB_OK | MB_ICONINFORMATION); }
  void info_titled(std::string_view text, std::string_view title) override {
    box(text, wide_of_window_text(title), MB_OK | MB_ICONINFORMATION);
  }
  void plain(std::string_view text) override { box(text, L"", MB_OK); }
  bool yes_no(std::string_view question) override {
    // The system labels the buttons in the language of Windows; the question
    // is Russian, so they say "Да" and "Нет" on every Windows.
    HHOOK hook = SetWindowsHookExW(WH_CBT, &name_yes_no_buttons, nullptr, GetCurrentThreadId());
    const int answer = box(question, L"ДА-НЕТ", MB_YESNO | MB_ICONQUESTION);
    if (hook) UnhookWindowsHookEx(hook);
    return answer == IDYES;
  }
  void append_transcript(std::string_view text) override {
    if (window_) window_->append_transcript(text);
    else pending_ += text;
  }
  void scroll_to_end() override {
    if (window_) window_->scroll_to_end();
  }
  void focus_transcript() override {
    if (window_) window_->focus_transcript();
  }
  void focus_input() override {
    if (window_) window_->focus_input();
  }
  void set_status(std::string_view text) override {
    if (window_) window_->set_status(text);
  }
  void cursor_wait() override {
    busy_ = true;
    if (window_) window_->set_busy(true);
    else SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  }
  void cursor_arrow() override {
    busy_ = false;
    if (window_) window_->set_busy(false);
    else SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  }
  std::optional<std::filesystem::path> choose_file(const FileRequest& request) override {
    return open_one_file(owner(), request);
  }
  std::vector<std::filesystem::path> choose_files(const FileRequest& request) override {
    return open_files(owner(), request);
  }
  std::optional<std::vector<bool>> review_sentences(const SentenceReview& review) override {
    return review_in_window(owner(), review);
  }
  bool progress_or_stop(long done, long total) override {
    if (total <= 0) return true;
    if (!stoppable_ || stoppable_total_ != total) {
      stoppable_.reset();
      stoppable_ = std::make_unique<ProgressBox>(owner(), L"Идет изучение отмеченных фраз. Подождите, пожалуйста.", true);
      stoppable_total_ = total;
    }
    const bool go_on = stoppable_->update(done, total);
    if (!go_on || done >= total) stoppable_.reset();
    return go_on;
  }

  // Before the window exists (the first run writing its base), long work
  // shows a box of its own.
  void progress(long done, long total) override {
    if (window_) {
      window_->show_progress(done, total);
      return;
    }
    if (total <= 0) return;
    if (!progress_box_ || progress_total_ != total) {
      progress_box_.reset();
      progress_box_ = std::make_unique<ProgressBox>(nullptr, L"Идет подготовка базы знаний. Подождите, пожалуйста.", false);
      progress_total_ = total;
    }
    progress_box_->update(done, total);
    if (done >= total) progress_box_.reset();
  }

  // FrontEnd
  Port& port() override { return *this; }

  void run(ConversationEvents& events, std::string_view initial_transcript) override {
    progress_box_.reset();
    std::exception_ptr failure;
    window_ = std::make_unique<ConversationWindow>(events, failure);
    const std::string start = pending_ + std::string(initial_transcript);
    pending_.clear();
    window_->append_transcript(start);
    window_->scroll_to_end();
    window_->set_busy(busy_);
    window_->show();
    window_->focus_input();
    window_->run_messages();  // until the window is gone
    window_.reset();
    stoppable_.reset();
    busy_ = false;
    if (failure) std::rethrow_exception(failure);
  }

  void report_fatal(std::string_view message_utf8) override {
    progress_box_.reset();
    stoppable_.reset();
    cursor_arrow();
    std::cerr << "vorna: " << message_utf8 << std::endl;
    MessageBoxW(owner(), wide_of_utf8(message_utf8).c_str(), L"VORNA", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  }

 private:
  HWND owner() const { return window_ ? window_->handle() : nullptr; }

  // A box without a parent window comes to the front by itself; with one, it
  // is modal to it.
  int box(std::string_view text, const std::wstring& title, UINT style) {
    const HWND parent = owner();
    return MessageBoxW(parent, wide_of_window_text(text).c_str(), title.c_str(),
                       style | (parent ? 0u : MB_TASKMODAL | MB_SETFOREGROUND));
  }

  std::unique_ptr<ConversationWindow> window_;
  std::unique_ptr<ProgressBox> progress_box_;
  long progress_total_ = 0;
  std::unique_ptr<ProgressBox> stoppable_;
  long stoppable_total_ = 0;
  std::string pending_;
  bool busy_ = false;
};

// Started from the Start menu or Explorer, the program gets a console window
// of its own, which the conversation window makes useless: it is let go. A
// console the program was started from (another program shares it) stays.
void let_go_of_own_console() {
  if (!GetConsoleWindow()) return;
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) == 1) FreeConsole();
}

}  // namespace

std::unique_ptr<FrontEnd> open_window_front_end(int&, char**, std::string& why_not) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  // A window of the size of nothing, never shown: whether windows can be made
  // here at all.
  HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr),
                               nullptr);
  if (!probe) {
    why_not = "не удалось открыть окно (ошибка Windows " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  DestroyWindow(probe);
  let_go_of_own_console();
  return std::make_unique<WindowFrontEnd>();
}

}  // namespace vorna::ui::win32
