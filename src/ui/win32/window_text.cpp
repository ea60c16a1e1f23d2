/*
 * Converts between the core's CP1251 and the UTF-16 of Windows, with UTF-8 as the step between:
 * the system converts UTF-8 to UTF-16 and back, the core's codepage functions do the rest. Empty
 * input, or a conversion that yields nothing, gives an empty string.
 */
#include "ui/win32/window_text.h"

#include <windows.h>

#include "text/codepage.h"

namespace vorna::ui::win32 {

std::wstring wide_of_utf8(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // The first call only measures. As the size is passed explicitly, no NUL is counted: the 4 bytes
  // of "Ёж" give 2.
  const int chars = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (chars <= 0) return {};
  std::wstring out(static_cast<std::size_t>(chars), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), chars);
  return out;
}

std::string utf8_of_wide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), bytes, nullptr, nullptr);
  return out;
}

// Through the core's own CP1251 table rather than the system's code page 1251,
// so the window shows every byte as the other front ends do.
std::wstring wide_of_window_text(std::string_view window_text) {
  const std::wstring wide = wide_of_utf8(text::cp1251_to_utf8(window_text));
  std::wstring out;
  out.reserve(wide.size() + wide.size() / 16);
  for (std::size_t i = 0; i < wide.size(); ++i) {
    // "A\nB\r\n" becomes "A\r\nB\r\n": a break that has its CR is not given a second one.
    if (wide[i] == L'\n' && (i == 0 || wide[i - 1] != L'\r')) out += L'\r';
    out += wide[i];
  }
  return out;
}

std::string window_text_of_wide(std::wstring_view typed) {
  return text::utf8_to_cp1251_holdable(utf8_of_wide(typed));
}

}  // namespace vorna::ui::win32
