// Form_1 as a Win32 window: the transcript pane Edit_1, the input box Text_1,
// the status line Text_2, the 100 ms timer, the menu bar with F11 for the
// export, and the program's icon. Turns each gesture into one call on the
// ConversationEvents and destroys itself when the program is to end; an
// exception thrown by a handler is kept for the caller of the message loop and
// ends the window too, so it never crosses the system's callbacks.
#pragma once

#include <windows.h>

#include <exception>
#include <string>
#include <string_view>

#include "ui/front_end.h"

namespace vorna::ui::win32 {

class ConversationWindow {
 public:
  // `failure` receives the exception of a handler; it outlives the window.
  // The window is made hidden; show() puts it on the screen.
  ConversationWindow(ConversationEvents& events, std::exception_ptr& failure);
  ~ConversationWindow();
  ConversationWindow(const ConversationWindow&) = delete;
  ConversationWindow& operator=(const ConversationWindow&) = delete;

  // Null once the window is gone.
  HWND handle() const { return window_; }

  void show();
  // Runs the messages until the window is gone.
  void run_messages();

  // Window text is CP1251 with CR LF breaks.
  void append_transcript(std::string_view text);
  void scroll_to_end();
  void focus_transcript();
  void focus_input();
  void set_status(std::string_view text);
  void show_progress(long done, long total);
  // The wait cursor over the window while the program works.
  void set_busy(bool busy);

 private:
  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM w, LPARAM l);
  static LRESULT CALLBACK input_proc(HWND box, UINT message, WPARAM w, LPARAM l, UINT_PTR id, DWORD_PTR self);
  static LRESULT CALLBACK pane_proc(HWND box, UINT message, WPARAM w, LPARAM l, UINT_PTR id, DWORD_PTR self);
  LRESULT on_message(UINT message, WPARAM w, LPARAM l);
  void make_controls();
  void on_close();
  void on_menu(int id);
  // Runs a handler; ends the window when it threw or when the program ends.
  template <class Handler>
  void dispatch(Handler&& handler);
  void end();
  void mirror_transcript();

  ConversationEvents& events_;
  std::exception_ptr& failure_;
  HWND window_ = nullptr;
  HWND Edit_1 = nullptr;
  HWND Text_1 = nullptr;
  HWND Text_2 = nullptr;
  HFONT pane_font_ = nullptr;
  HFONT box_font_ = nullptr;
  HACCEL keys_ = nullptr;
  HBRUSH pane_brush_ = nullptr;
  std::string status_;  // CP1251
  bool ended_ = false;
  bool busy_ = false;
  DWORD last_progress_paint_ = 0;
};

}  // namespace vorna::ui::win32
