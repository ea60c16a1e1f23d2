// The window's edge on Windows: the core's CP1251 text as the UTF-16 the
// controls show, and what the user types back as CP1251.
#include "ui/win32/window_text.h"

#include <gtest/gtest.h>

#include "text/codepage.h"

namespace vorna::ui::win32 {
namespace {

TEST(WindowText, ShownAsTheControlsWantIt) {
  struct Case {
    const char* utf8;        // the window text, written here in UTF-8
    const wchar_t* shown;    // what the control gets
  } cases[] = {
      {"Привет, Ёжик! №5", L"Привет, Ёжик! №5"},
      {"ДА\r\nНЕТ", L"ДА\r\nНЕТ"},
      {"ДА\nНЕТ\n", L"ДА\r\nНЕТ\r\n"},  // a lone LF would show as no break at all
      {"\n", L"\r\n"},
      {"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(wide_of_window_text(text::utf8_to_cp1251(c.utf8)), c.shown) << c.utf8;
}

TEST(WindowText, TypedTextKeepsOnlyWhatTheBaseCanHold) {
  struct Case {
    const wchar_t* typed;
    const char* utf8;  // the window text expected, written here in UTF-8
  } cases[] = {
      {L"Съешь ещё этих мягких булок", "Съешь ещё этих мягких булок"},
      {L"Привет \U0001F600 мир", "Привет  мир"},  // an emoji is left out, not turned into "?"
      {L"日本 да", " да"},
      {L"a\xD800" L"b", "ab"},                      // a lone surrogate as well
      {L"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(window_text_of_wide(c.typed), text::utf8_to_cp1251(c.utf8));
}

TEST(WindowText, Utf8RoundTrip) {
  const std::string utf8 = "C:\\Users\\Пётр\\VORNA \U0001F600";
  EXPECT_EQ(utf8_of_wide(wide_of_utf8(utf8)), utf8);
  EXPECT_EQ(wide_of_utf8("Ёж"), L"Ёж");
}

}  // namespace
}  // namespace vorna::ui::win32
