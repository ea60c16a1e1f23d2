#include "ui/win32/progress_box.h"

#include <commctrl.h>

#include <algorithm>

#include "ui/win32/resource_ids.h"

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
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &ProgressBox::box_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_WAIT);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(VORNA_ICON_ID));
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);  // already there from an earlier box: fine

  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    font_ = CreateFontIndirectW(&metrics.lfMessageFont);

  const int height = can_stop ? 130 : 100;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_BORDER;
  RECT frame{0, 0, kWidth, height};
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
  const int width = frame.right - frame.left, outer_height = frame.bottom - frame.top;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  box_ = CreateWindowExW(WS_EX_DLGMODALFRAME, kClassName, L"VORNA", style,
                         work.left + std::max(0L, (work.right - work.left - width) / 2),
                         work.top + std::max(0L, (work.bottom - work.top - outer_height) / 2), width, outer_height,
                         owner, nullptr, instance, this);
  if (!box_) return;  // the work goes on without a box
  HWND label = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE, 12, 12, kWidth - 24, 36, box_,
                               nullptr, instance, nullptr);
  bar_ = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 12, 54, kWidth - 24, 20, box_, nullptr,
                         instance, nullptr);
  SendMessageW(bar_, PBM_SETRANGE32, 0, 1000);
  if (font_) SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  if (can_stop) {
    HWND stop = CreateWindowExW(0, L"BUTTON", L"Остановить", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                kWidth - 132, 88, 120, 28, box_, reinterpret_cast<HMENU>(IDCANCEL), instance, nullptr);
    if (font_) SendMessageW(stop, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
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
