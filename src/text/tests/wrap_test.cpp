/*
 * Pins down the hyphenation and wrapping rules, from single words up to whole texts. PERENO and
 * PRISTAV are checked against tables of words, then PERENOSF and VIVEKR against complete lines,
 * and at the end random texts are tested for properties instead of fixed results. Russian literals
 * are written in UTF-8 and converted to CP1251 before each call, because the routines count bytes
 * and one byte has to be one column. The wrapped result is taken apart again at its CR LF pairs,
 * so that each line can be compared without its line break.
 */
#include "text/wrap.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "text/codepage.h"

namespace vorna::text {
namespace {

// The last piece has no CR LF after it: `end` is then npos, and substr cuts the oversized count to
// what is left. An empty text gives one empty line, and a leading CR LF, as VIVEKR writes it,
// gives an empty first line.
std::vector<std::string> split_lines(const std::string& s) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = s.find("\r\n", start);
    lines.push_back(s.substr(start, end - start));
    if (end == std::string::npos) return lines;
    start = end + 2;
  }
}

std::string repeat(const std::string& s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

// The result is the rightmost allowed break within the room, not the room itself. КОНСТРУКЦИЯ with
// room 7 is tried at 7, 6, 5 and 4 without a match; at 3 the letters ОНСТ fit VCCC, so 3 is
// returned. СЕМЬЯ with room 4 gives 0: after 4 no vowel would follow the first letter of the rest,
// and after 3 the next line would begin with Ь.
TEST(Wrap, PERENOWordsAndRooms) {
  struct Case { const char* word; int room; int result; } cases[] = {
      {"МАСЛО", 3, 3},       {"ПРОГРАММА", 3, 3},    {"ПРОГРАММА", 4, 4},
      {"программа", 3, 0},   {"БОЛЬШОЙ", 4, 4},      {"ВОЙНА", 3, 3},
      {"ПЕРЕОЦЕНКА", 4, 4},  {"ПЕРЕОЦЕНКА", 5, 5},   {"РАЗЪЕЗД", 3, 3},
      {"ЧЕРЕЗМЕРНЫЙ", 4, 0}, {"КОНСТРУКЦИЯ", 7, 3},  {"СЕМЬЯ", 4, 0},
      {"СТОЛ", 3, 0},        {"МАСЛО", 1, 0},        {"ДА", 1, 0},
      {"МАСЛО", 5, 5},       {"МАСЛО  ", 5, 5},      {"МАСЛО", 9, 5},
      {"", 0, 0},            {"12345678", 5, 0},     {"АЕИОУЫЭЮЯ", 5, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PERENO(utf8_to_cp1251(c.word), c.room), c.result) << c.word << " room " << c.room;
}

// A prefix counts only when at least two letters follow it, and longer ones are tried first. So
// НАДОЕЛ gives НАД (3), while НАДО is too short for НАД and falls back to НА (2). The list holds
// capitals only, hence 0 for "забор".
TEST(Wrap, PRISTAV) {
  struct Case { const char* word; int result; } cases[] = {
      {"ЧЕРЕЗМЕРНЫЙ", 5}, {"ПЕРЕОЦЕНКА", 4}, {"ПРОГРАММА", 3}, {"НАДО", 2},
      {"НАДОЕЛ", 3},      {"ЗАБОР", 2},      {"ЗАБ", 0},        {"забор", 0},
      {"ЧЕРЕЗ", 0},       {"ЧЕРЕЗА", 0},      {"ПЕРЕДА", 4},     {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PRISTAV(utf8_to_cp1251(c.word)), c.result) << c.word;
}

TEST(Wrap, PERENOSFLeavesShortTextsAlone) {
  const std::string t81(81, 'X');
  EXPECT_EQ(PERENOSF(t81), t81);
  EXPECT_EQ(PERENOSF(""), "");
  // One character over the limit is enough to wrap. Position 81 is a blank, so the cut falls after
  // column 80 and a lone "A" goes to the second line.
  const std::string t82 = repeat("ABCDEFGH ", 10).substr(0, 82);
  EXPECT_NE(PERENOSF(t82), t82);
}

// In the first text ИНТЕЛЛЕКТУАЛЬНОГО starts at column 72 and has room for 9 letters; the break
// after 8 matches VCCV (ЕКТУ). In the second the fourteenth СЛОВО starts at column 79, and a room
// of 2 is too small for any break, so the line ends with the blank at 78.
TEST(Wrap, PERENOSFWorkedExamples) {
  struct Case { std::string text; std::vector<std::string> lines; } cases[] = {
      {"VORNA: ПРИВЕТ! ДАВАЙ ПОГОВОРИМ! ЧТО ТЫ ДУМАЕШЬ О СОВРЕМЕННОЙ ПРОГРАММЕ "
       "ИНТЕЛЛЕКТУАЛЬНОГО ДИАЛОГА С ЧЕЛОВЕКОМ?",
       {"VORNA: ПРИВЕТ! ДАВАЙ ПОГОВОРИМ! ЧТО ТЫ ДУМАЕШЬ О СОВРЕМЕННОЙ ПРОГРАММЕ ИНТЕЛЛЕК-",
        "ТУАЛЬНОГО ДИАЛОГА С ЧЕЛОВЕКОМ?"}},
      {repeat("СЛОВО ", 14) + "КОНЕЦ", {repeat("СЛОВО ", 13), "СЛОВО КОНЕЦ"}},
  };
  for (const auto& c : cases) {
    const std::string text = utf8_to_cp1251(c.text);
    std::vector<std::string> expected;
    for (const auto& l : c.lines) expected.push_back(utf8_to_cp1251(l));
    EXPECT_EQ(split_lines(PERENOSF(text)), expected) << c.text;
  }
  // These sizes guard the example itself: a changed literal could move the cut. The 80 are 79
  // characters of text and the hyphen.
  EXPECT_EQ(utf8_to_cp1251(cases[0].text).size(), 109u);
  EXPECT_EQ(utf8_to_cp1251(cases[0].lines[0]).size(), 80u);
}

TEST(Wrap, NoHyphenNextToASeparator) {
  // Line width 80; the cut lands on the marked place in each text.
  // The last character of `head` ends the first line.
  struct Case { std::string head; std::string tail; const char* why; } cases[] = {
      {std::string(79, '1') + "(", "222222", "break after a separator"},
      {std::string(79, 'A') + " ", "-BBBBBB", "break just before a separator"},
      {std::string(79, '1') + "<", "222222", "break after <"},
      {std::string(80, '1'), ">22222", "break just before >"},
  };
  for (const auto& c : cases) {
    // An added hyphen would become the last character, so comparing with the end of `head` shows
    // that none was added. The digit runs with < and > have no place to break and reach the hard
    // cut at 80, where these two signs still veto the hyphen.
    const auto lines = split_lines(PERENOSF(c.head + c.tail));
    ASSERT_EQ(lines.size(), 2u) << c.why;
    EXPECT_EQ(lines[0].back(), c.head.back()) << c.why;
  }
}

// Punctuation that closes a word stays with it: a word ending at column 80
// with a comma after it is hyphenated earlier, or goes whole to the next line.
TEST(Wrap, PunctuationStaysWithItsWord) {
  struct Case { std::string head; std::string rest; std::string first; std::string second; } cases[] = {
      {"ЛЮБИШЬ", ", ЧТО ЛЮБИШЬ.", "", "ЛЮБИШЬ, ЧТО ЛЮБИШЬ."},
      {"СЛОН", ", И ВСЁ.", "", "СЛОН, И ВСЁ."},
      {"ПРАВДА", "?! НУ ДА.", "ПРАВ-", "ДА?! НУ ДА."},
      {"МАСЛО", "... ДА.", "МАС-", "ЛО... ДА."},
      {"КНИГА", ". КОНЕЦ", "КНИ-", "ГА. КОНЕЦ"},
  };
  for (const auto& c : cases) {
    const std::string head = utf8_to_cp1251(c.head), rest = utf8_to_cp1251(c.rest);
    // The word ends exactly at column 80.
    const std::string lead(80 - head.size() - 1, 'X');
    const std::string text = lead + " " + head + rest;
    // Moved whole, the word leaves the blank before it at the end of the line.
    const std::string first = lead + " " + utf8_to_cp1251(c.first);
    // For ПРАВДА the first try ends at column 80 with "?" next, so the search is repeated for
    // width 79. That leaves room for 5 letters, and АВДА allows the break after ПРАВ.
    EXPECT_EQ(split_lines(PERENOSF(text)), (std::vector<std::string>{first, utf8_to_cp1251(c.second)})) << c.head;
  }
  // A word of the whole width keeps its comma with its last letter.
  EXPECT_EQ(split_lines(PERENOSF(std::string(80, '7') + ",8")),
            (std::vector<std::string>{std::string(79, '7') + "-", "7,8"}));
}

TEST(Wrap, UnbreakableRunsAreCutHardWithAHyphen) {
  const std::string vowels = utf8_to_cp1251(repeat("А", 82));
  for (const std::string& run : {std::string(82, '7'), vowels}) {
    const auto lines = split_lines(PERENOSF(run));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], run.substr(0, 80) + "-");
    EXPECT_EQ(lines[1], run.substr(80));
  }
  // Three hard cuts of 80 leave 10 digits for the fourth line.
  const auto lines = split_lines(PERENOSF(std::string(250, '1')));
  EXPECT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines.back(), std::string(10, '1'));

  // Each cut piece is 79 characters with its hyphen, below the 82 at which PERENOSF starts
  // cutting, so passing through it does not split the piece again.
  const std::string farewell = VIVEKR(std::string(200, '9'));
  EXPECT_EQ(farewell, "\r\n" + std::string(78, '9') + "-\r\n" + std::string(78, '9') + "-\r\n" +
                          std::string(44, '9'));
}

TEST(Wrap, VIVEKR) {
  EXPECT_EQ(VIVEKR(""), "");
  EXPECT_EQ(VIVEKR("14/12/05 \xE3."), "\r\n14/12/05 \xE3.");
  // Exactly 78 characters still fit on one line; the cutting starts at 79.
  const std::string line78(78, 'X');
  EXPECT_EQ(VIVEKR(line78), "\r\n" + line78);
  const std::string text = utf8_to_cp1251(repeat("СЛОВО ", 14) + "КОНЕЦ");
  EXPECT_EQ(VIVEKR(text), "\r\n" + text.substr(0, 78) + "\r\n" + text.substr(78));
}

// Random sentences of Russian words and numbers: every line fits, and
// nothing but the cut blanks and the hyphens is added or lost.
TEST(Wrap, RandomTextsKeepEveryCharacter) {
  // The fixed seed lets a failure be repeated with the same build.
  std::mt19937 rng(866);
  const std::string letters = utf8_to_cp1251("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ0123456789");
  const std::string stops = ",.!?:;";
  for (int round = 0; round < 500; ++round) {
    std::string text;
    const int words = 1 + static_cast<int>(rng() % 60);
    for (int w = 0; w < words; ++w) {
      if (w) text += rng() % 5 ? " " : std::string(1, stops[rng() % stops.size()]) + " ";
      // About one word in ten may be up to 120 characters long, more than a whole line, so that
      // hard cuts are covered too.
      const int len = 1 + static_cast<int>(rng() % (rng() % 10 ? 12 : 120));
      for (int i = 0; i < len; ++i) text += letters[rng() % letters.size()];
    }
    std::string original;
    for (char c : text) if (c != ' ') original += c;
    // The widths allow one column for the hyphen: 80 + 1 for PERENOSF and 78 + 1 for VIVEKR.
    const std::pair<std::string, std::size_t> outputs[] = {{PERENOSF(text), 81}, {VIVEKR(text), 79}};
    for (const auto& [wrapped, width] : outputs) {
      std::string plain;
      for (const auto& line : split_lines(wrapped)) {
        EXPECT_LE(line.size(), width) << text;
        EXPECT_TRUE(line.empty() || stops.find(line[0]) == std::string::npos) << line << "\n" << text;
        // Neither `letters` nor `stops` contains a hyphen, so each one dropped here was added by
        // the wrapping.
        for (char c : line) if (c != ' ' && c != '-') plain += c;
      }
      EXPECT_EQ(plain, original) << text;
    }
  }
}

}  // namespace
}  // namespace vorna::text
