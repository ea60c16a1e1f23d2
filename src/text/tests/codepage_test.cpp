#include "text/codepage.h"

#include <gtest/gtest.h>

namespace vorna::text {
namespace {

std::string bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += static_cast<char>(c);
  return s;
}

std::string all_bytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

TEST(CodePage, LetterTablesMoveOnlyTheSixtyFourLetters) {
  // CP866 А-П, Р-Я, а-п, р-я against CP1251 А-Я, а-я.
  for (int i = 0; i < 64; ++i) {
    const int cp866 = i < 48 ? 0x80 + i : 0xE0 + (i - 48);
    const int cp1251 = 0xC0 + i;
    EXPECT_EQ(cp866_to_cp1251(bytes({cp866})), bytes({cp1251})) << i;
    EXPECT_EQ(cp1251_to_cp866(bytes({cp1251})), bytes({cp866})) << i;
  }
  for (int b : {0x00, 0x20, 0x41, 0x7F, 0xB0, 0xD5, 0xDF, 0xF0, 0xF1, 0xFF})
    EXPECT_EQ(cp866_to_cp1251(bytes({b})), bytes({b})) << b;
  for (int b : {0x00, 0x22, 0x7A, 0x80, 0xA8, 0xAB, 0xB8, 0xB9, 0xBF})
    EXPECT_EQ(cp1251_to_cp866(bytes({b})), bytes({b})) << b;
}

TEST(CodePage, Cp1251ToUtf8IsLosslessForEveryByte) {
  const std::string every = all_bytes();
  EXPECT_EQ(utf8_to_cp1251(cp1251_to_utf8(every)), every);
  EXPECT_EQ(cp1251_to_utf8(bytes({0xA8, 0xB8, 0xAB, 0xBB, 0xB9, 0x88, 0x96})), "Ёё«»№€–");
}

TEST(CodePage, Utf8ToCp1251MarksWhatItCannotHold) {
  struct Case { std::string in, out; } cases[] = {
      {"Привет, Мир!", bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}) + ", " + bytes({0xCC, 0xE8, 0xF0}) + "!"},
      {"Ω≈日😀", "????"},            // outside CP1251, 2- to 4-byte forms
      {"a\xFF" "b", "a?b"},          // a byte that never starts a character
      {"a\xD0", "a?"},               // cut short at the end
      {"\xE2\x82" "z", "?z"},        // cut short before a plain character
      {"\xC0\xAF", "?"},             // overlong "/"
      {"\xED\xA0\x80", "?"},         // surrogate
      {"\x80x", "?x"},               // stray continuation byte
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_to_cp1251(c.in), c.out) << c.in;
}

TEST(CodePage, Cp866AndUtf8) {
  EXPECT_EQ(cp866_to_utf8(bytes({0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2, 0x21})), "Привет!");
  EXPECT_EQ(utf8_to_cp866("ПРИВЕТ, ЁЖ ёж"),
            bytes({0x8F, 0x90, 0x88, 0x82, 0x85, 0x92, ',', ' ', 0xF0, 0x86, ' ', 0xF1, 0xA6}));
  EXPECT_EQ(cp866_to_utf8(bytes({0xF0, 0xF1})), "Ёё");
  EXPECT_EQ("ТЫ"_866, bytes({0x92, 0x9B}));
  EXPECT_EQ("ТЫ"_1251, bytes({0xD2, 0xDB}));

  // Russian text, Ё included, and the CP1251 signs that do not share a byte
  // with a CP866 letter come back as they went in.
  const std::string text = "Съешь же ещё этих мягких французских булок, да выпей чаю. ЁЛКА № 5 ±°»";
  EXPECT_EQ(cp866_to_utf8(utf8_to_cp866(text)), text);
}

TEST(CodePage, Trimming) {
  EXPECT_EQ(trim(" \t\r\n a b \r\n"), "a b");
  EXPECT_EQ(trim(" \t "), "");
  EXPECT_EQ(trim_left("\n\t x "), "x ");
  EXPECT_EQ(trim_right_spaces(" x \t  "), " x \t");
  EXPECT_TRUE(begins_with("СЛОВО", ""));
  EXPECT_FALSE(begins_with("СЛ", "СЛОВО"));
  EXPECT_TRUE(ends_with("СЛОВО", "ВО"));
}

TEST(CodePage, NumberedLines) {
  using Lines = std::vector<std::string>;
  const auto texts = [](std::string_view all) {
    Lines out;
    for (const NumberedLine& l : numbered_lines(all))
      out.push_back(std::to_string(l.number) + ":" + std::string(l.text));
    return out;
  };
  EXPECT_EQ(texts(""), Lines{});
  EXPECT_EQ(texts("a\n"), Lines{"1:a"});
  EXPECT_EQ(texts("a\r\n\r\n b\r"), (Lines{"1:a", "2:", "3: b"}));  // only the CR before LF or the end goes
  EXPECT_EQ(texts("\n\nc"), (Lines{"1:", "2:", "3:c"}));
}

}  // namespace
}  // namespace vorna::text
