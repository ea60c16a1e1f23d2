// Form_1, the conversation window: the transcript pane Edit_1, the input box
// Text_1, the status line Text_2, the 100 ms timer Timer_1, the menu bar and
// the icon. Turns each gesture into one call on the ConversationEvents and
// destroys itself when the program is to end; an exception thrown by a
// handler is kept for the caller of the event loop and ends the window too,
// so it never crosses the toolkit's C callbacks.
#pragma once

#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <exception>
#include <string>
#include <string_view>

#include "ui/front_end.h"

namespace vorna::ui::wx {

class ConversationWindow final : public wxFrame {
 public:
  // `failure` receives the exception of a handler; it outlives the window.
  ConversationWindow(ConversationEvents& events, std::exception_ptr& failure);
  ~ConversationWindow() override;

  // Window text is CP1251 with CR LF breaks.
  void append_transcript(std::string_view text);
  void scroll_to_end();
  void focus_transcript();
  void focus_input();
  void set_status(std::string_view text);
  void show_progress(long done, long total);

 private:
  class Input;
  void on_enter(wxCommandEvent&);
  void on_timer(wxTimerEvent&);
  void on_close(wxCloseEvent&);
  void on_menu(wxCommandEvent&);
  void build_menu();
  // Runs a handler; ends the window when it threw or when the program ends.
  template <class Handler>
  void dispatch(Handler&& handler);
  void end();
  void mirror_transcript();

  ConversationEvents& events_;
  std::exception_ptr& failure_;
  wxTextCtrl* Edit_1 = nullptr;
  wxTextCtrl* Text_1 = nullptr;
  wxTextCtrl* Text_2 = nullptr;
  wxTimer Timer_1;
  std::string status_;  // CP1251
  bool ended_ = false;
  wxLongLong last_progress_yield_ = 0;
};

// Window text (CP1251, CR LF) as a wxString, and back.
wxString to_wx(std::string_view window_text);
std::string from_wx(const wxString& s);

}  // namespace vorna::ui::wx
