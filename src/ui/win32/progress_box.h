// A small box with a progress bar for long work the conversation window
// cannot show in its status line: the base written before the window exists,
// and the learning of a merge, which the user may stop.
#pragma once

#include <windows.h>

#include <string>

namespace vorna::ui::win32 {

class ProgressBox {
 public:
  // `text` says what is going on. With `can_stop`, the box has a stop
  // button. The owner, when there is one, takes no input while the box is up.
  ProgressBox(HWND owner, const std::wstring& text, bool can_stop);
  ~ProgressBox();
  ProgressBox(const ProgressBox&) = delete;
  ProgressBox& operator=(const ProgressBox&) = delete;

  // Shows done out of total; false once the user has pressed the stop button.
  bool update(long done, long total);

 private:
  static LRESULT CALLBACK box_proc(HWND box, UINT message, WPARAM w, LPARAM l);

  HWND owner_;
  HWND box_ = nullptr;
  HWND bar_ = nullptr;
  HFONT font_ = nullptr;
  bool stopped_ = false;
  bool owner_was_enabled_ = false;
};

}  // namespace vorna::ui::win32
