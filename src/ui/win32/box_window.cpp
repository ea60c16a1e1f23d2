/*
 * Wraps the Win32 calls behind a simple box: its class, its font, its outer window and its child
 * controls. The class must be registered before a box is created under its name; the box and the
 * font then go to add_control. No state is kept here, so every handle returned is the caller's.
 */
#include "ui/win32/box_window.h"

#include <algorithm>

#include "ui/win32/resource_ids.h"

namespace vorna::ui::win32 {

void register_box_class(const wchar_t* name, WNDPROC procedure, LPCWSTR cursor) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, cursor);
  // A system colour is passed in place of a brush as its index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(VORNA_ICON_ID));
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}

HFONT message_font() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return nullptr;
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

HWND create_centred_box(const wchar_t* name, const std::wstring& title, DWORD style, int client_width,
                        int client_height, HWND owner, void* state) {
  // The outer size is worked out from the client size, so the styles here must match those given
  // to CreateWindowExW. On a work area 1920 wide from 0, a frame 400 wide starts at 760; one wider
  // than the area starts at its left edge.
  RECT frame{0, 0, client_width, client_height};
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return CreateWindowExW(WS_EX_DLGMODALFRAME, name, title.c_str(), style,
                         work.left + std::max(0L, (work.right - work.left - width) / 2),
                         work.top + std::max(0L, (work.bottom - work.top - height) / 2), width, height, owner, nullptr,
                         GetModuleHandleW(nullptr), state);
}

// `place` holds edges, not a width and height. For a child window the menu argument carries the
// control's id.
HWND add_control(HWND parent, const wchar_t* kind, const wchar_t* text, DWORD style, RECT place, int id, HFONT font) {
  HWND control = CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                                 place.right - place.left, place.bottom - place.top, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (control && font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

}  // namespace vorna::ui::win32
