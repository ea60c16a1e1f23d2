#include "ui/win32/progress_box.h"

#include <commctrl.h>

#include <algorithm>

#include "ui/win32/box_window.h"

namespace vorna::ui::win32 {
namespace {

constexpr wchar_t kClassName[] = L"VornaProgress";
constexpr int kWidth = 420;

}  // namespace

LRESULT CALLBACK ProgressBox::box_proc(HWND box, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE)
    SetWindowLongPtrW(box, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
  auto* self = reinterpret_cast<ProgressBox*>(GetWindowLongPtrW(box, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(w) == IDCANCEL && self) {
        self->stopped_ = true;
        return 0;
      }
      break;
    case WM_CLOSE:  // the box goes when the work says so; closing it is a stop
      if (self) self->stopped_ = true;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(box, message, w, l);
}

ProgressBox::ProgressBox(HWND owner, const std::wstring& text, bool can_stop) : owner_(owner) {
  register_box_class(kClassName, &ProgressBox::box_proc, IDC_WAIT);
  font_ = message_font();
  box_ = create_centred_box(kClassName, L"VORNA", WS_POPUP | WS_CAPTION | WS_BORDER, kWidth, can_stop ? 130 : 100,
                            owner, this);
  if (!box_) return;  // the work goes on without a box
  add_control(box_, L"STATIC", text.c_str(), 0, {12, 12, kWidth - 12, 48}, -1, font_);
  bar_ = add_control(box_, PROGRESS_CLASSW, L"", 0, {12, 54, kWidth - 12, 74}, -1, nullptr);
  SendMessageW(bar_, PBM_SETRANGE32, 0, 1000);
  if (can_stop)
    add_control(box_, L"BUTTON", L"Остановить", WS_TABSTOP | BS_DEFPUSHBUTTON, {kWidth - 132, 88, kWidth - 12, 116},
                IDCANCEL, font_);
  if (owner_) owner_was_enabled_ = !EnableWindow(owner_, FALSE);
  ShowWindow(box_, SW_SHOWNORMAL);
  UpdateWindow(box_);
}

ProgressBox::~ProgressBox() {
  // The owner is enabled first, so it takes the activation back from the box.
  if (owner_ && owner_was_enabled_) EnableWindow(owner_, TRUE);
  if (box_) DestroyWindow(box_);
  if (font_) DeleteObject(font_);
}

bool ProgressBox::update(long done, long total) {
  if (bar_ && total > 0) {
    const long long permille = static_cast<long long>(std::clamp(done, 0L, total)) * 1000 / total;
    SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(permille), 0);
  }
  // The work runs on this thread: the box's messages are taken here. The
  // owner is disabled, so no gesture of the conversation runs meanwhile.
  MSG message;
  for (int i = 0; i < 256 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (message.message == WM_QUIT) {  // for the loop it was meant for
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (box_ && IsDialogMessageW(box_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return !stopped_;
}

}  // namespace vorna::ui::win32
