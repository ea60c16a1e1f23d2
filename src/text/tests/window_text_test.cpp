#include "text/window_text.h"

#include <gtest/gtest.h>

#include "text/codepage.h"

namespace vorna::text {
namespace {

TEST(WindowText, CONVRB) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"привет, мир", "ПРИВЕТ, МИР"},
      {"ёлка и Ёж", "ЕЛКА И ЕЖ"},           // Ё/ё turn into the Cyrillic Е
      {"їжак єнот i j", "ЇЖАК ЄНОТ I j"},   // i is one of the 35; other Latin stays
      {"а   б  в ", "А Б В "},               // runs of spaces shrink, one final stays
      {"  ", " "},
      {"\t\tа", "\t\tА"},                     // only spaces are squeezed
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cp1251_to_utf8(CONVRB(utf8_to_cp1251(c.in))), c.out) << c.in;
}

// Ё becomes the Cyrillic Е, never the Latin E a search for the word would miss.
TEST(WindowText, CONVRBMakesYoTheCyrillicE) {
  const std::string out = CONVRB(utf8_to_cp1251("её"));
  EXPECT_EQ(out, "\xC5\xC5");
}

TEST(WindowText, FEE) {
  EXPECT_EQ(cp1251_to_utf8(FEE(utf8_to_cp1251("Ёж сказал \"ещё\""))), "Еж сказал 'еще'");
  EXPECT_EQ(FEE(""), "");
}

TEST(WindowText, LatinUpper) {
  EXPECT_EQ(latin_upper("vorna 5.3 az{}"), "VORNA 5.3 AZ{}");
  EXPECT_EQ(latin_upper("\xE0\xFF"), "\xE0\xFF");  // Russian small letters are CONVRB's business
}

}  // namespace
}  // namespace vorna::text
