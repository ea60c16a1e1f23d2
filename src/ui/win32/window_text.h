// Window text at the Windows window's edge: the core's CP1251 bytes as the
// UTF-16 the W functions take, and back.
#pragma once

#include <string>
#include <string_view>

namespace vorna::ui::win32 {

// CP1251 window text as UTF-16. Edit controls break lines only at CR LF, so a
// LF without its CR gets one.
std::wstring wide_of_window_text(std::string_view window_text);

// What the user typed, as window text. What CP1251 cannot hold (emoji, other
// scripts) is left out, so a phrase never carries a "?" the user did not type
// into what is learned.
std::string window_text_of_wide(std::wstring_view typed);

// UTF-8 (messages of the program, file names) as UTF-16, and back.
std::wstring wide_of_utf8(std::string_view utf8);
std::string utf8_of_wide(std::wstring_view wide);

}  // namespace vorna::ui::win32
