// What the program's own boxes (the progress box, the merge's review) share:
// a window class with the program's icon, the system's message font, a box
// centred on the work area, and its child controls.
#pragma once

#include <windows.h>

#include <string>

namespace vorna::ui::win32 {

// Registers a box class once per process (a second call finds it there).
void register_box_class(const wchar_t* name, WNDPROC procedure, LPCWSTR cursor);

// The font of the system's message boxes; null where it cannot be had. The
// caller deletes it.
HFONT message_font();

// A box of class `name` with a client area of the size given, centred on the
// work area and owned by `owner` (may be null); `state` arrives in the
// CREATESTRUCTW of WM_NCCREATE. Null when the system makes no window.
HWND create_centred_box(const wchar_t* name, const std::wstring& title, DWORD style, int client_width,
                        int client_height, HWND owner, void* state);

// A visible child control of `parent` in `font` (null: the system's).
HWND add_control(HWND parent, const wchar_t* kind, const wchar_t* text, DWORD style, RECT place, int id, HFONT font);

}  // namespace vorna::ui::win32
