// Word splitting, significant length, stems and word comparison.
#include "analysis/words.h"

#include <gtest/gtest.h>

#include "analysis/tests/fixture_base.h"

namespace vorna {
namespace {

using testing::cp866;
using testing::FixtureBase;

// A start that stands on a separator returns itself ("А,,Б" from 3 gives 3). A start beyond the
// text gives length + 1 rather than the start: "ДОМ" from 9 gives 4. The asterisk and the tab are
// not separators, so "2*3\tХ" runs to its end, 5 + 1 = 6.
TEST(RAZDEL, FindsTheNextSeparator) {
  const ProgramState st;
  struct Case {
    const char* text;
    int start, expected;
  };
  const Case cases[] = {
      {"Я ДОМА", 1, 2},  {"ДОМ", 1, 4},   {"А,,Б", 3, 3},  {"А,,Б", 4, 5},
      {"2*3\tХ", 1, 6},  {"ДОМ", 9, 4},   {"", 1, 1},      {"Я\"ДА", 1, 2},
      {"А\\Б", 1, 2},    {"А'Б", 2, 2},   {"А_Б$", 3, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RAZDEL(st, cp866(c.text), c.start), c.expected) << c.text << " from " << c.start;
  }
}

TEST(RAZDEL, EveryOneOfTheTwentyFourSeparatorsEndsAWord) {
  const ProgramState st;
  // The count is checked first, because the loop below would also pass on a shortened list.
  ASSERT_EQ(st.SRAZD.size(), 24u);
  for (char separator : st.SRAZD) {
    EXPECT_EQ(RAZDEL(st, std::string("AB") + separator + "C", 1), 3) << separator;
  }
}

// Pieces are compared as a whole list, so a lost or an extra empty piece fails as surely as a
// wrong word.
TEST(PhraseWords, WalksPiecesAsTheSplittingLoop) {
  const ProgramState st;
  struct Case {
    const char* phrase;
    std::vector<std::string> pieces;
  };
  // In "ДА, НЕТ." the separators stand at 3, 4 and 8. The pieces are 1-2, an empty one between 3
  // and 4, and 5-7; the walk then stops because the last separator found is at the phrase's
  // length, 8.
  const Case cases[] = {
      {"А,,Б", {"А", "", "Б"}},
      {"ДА, НЕТ.", {"ДА", "", "НЕТ"}},  // the final separator adds no empty piece
      {"А,", {"А"}},
      {",", {""}},
      {"", {}},
      {"Я ДОМА", {"Я", "ДОМА"}},
  };
  for (const Case& c : cases) {
    const std::string phrase = cp866(c.phrase);
    // The walker keeps a view of the phrase, so the converted text needs a named string that lives
    // through the loop.
    PhraseWords words(st, phrase);
    std::vector<std::string> got;
    while (words.next()) got.emplace_back(words.word());
    std::vector<std::string> expected;
    for (const auto& p : c.pieces) expected.push_back(cp866(p));
    EXPECT_EQ(got, expected) << c.phrase;
  }
}

// The last piece, "А", has no separator after it: RAZDEL returns 10 for this phrase of 9
// characters, and has_separator() turns false while the piece itself is still valid.
TEST(PhraseWords, ReportsTheSeparatorThatEndsEachPiece) {
  const ProgramState st;
  const std::string phrase = cp866("Я УСТАЛ/А");
  PhraseWords words(st, phrase);
  ASSERT_TRUE(words.next());
  EXPECT_EQ(words.separator(), ' ');
  ASSERT_TRUE(words.next());
  EXPECT_EQ(words.separator(), '/');
  ASSERT_TRUE(words.next());
  EXPECT_FALSE(words.has_separator());
  EXPECT_FALSE(words.next());
}

// The length times 0.7 is rounded half up: 5 letters give 4, 6 give 4, 7 give 5. "КОТ" would give
// 2, which is below the minimum and so becomes 0, while "Я" keeps its 1 as a pronoun. "ТЫСЯЧА"
// gives 2 only because it begins with "ТЫ".
TEST(WORDLEN, SignificantLengths) {
  const ProgramState st;
  const std::pair<const char*, int> cases[] = {
      {"", 0},         {"А", 0},       {"Я", 1},          {"ЯМ", 1},
      {"ТЫ", 2},       {"ОНА", 2},     {"ТЫСЯЧА", 2},     {"ОНИ", 2},
      {"КОТ", 0},      {"ЛИСА", 3},    {"КНИГА", 4},      {"ДОРОГА", 4},
      {"ДЕВОЧКА", 5},  {"ПРОГРАММА", 6}, {"ЗДРАВСТВУЙТЕ", 8}, {"ЯБЛОКО", 4},
  };
  for (const auto& [word, expected] : cases) EXPECT_EQ(WORDLEN(st, cp866(word)), expected) << word;
}

// An expected lmin of 0 also means that MIMA must return false.
struct StemCase {
  const char* word;
  int lmin, lmax;
};

// The bounds start at -1, so a call that failed to write them, even for a word without a stem,
// would show up.
void expect_stems(Context& c, std::initializer_list<StemCase> cases) {
  for (const StemCase& s : cases) {
    int lmin = -1, lmax = -1;
    const bool has_stem = MIMA(c.ws, c.st, cp866(s.word), lmin, lmax);
    EXPECT_EQ(has_stem, s.lmin != 0) << s.word;
    EXPECT_EQ(lmin, s.lmin) << s.word;
    EXPECT_EQ(lmax, s.lmax) << s.word;
  }
}

// No WORDL rows are given, so the letter rules decide. "КНИГА" gets 4 and stays there because a
// vowel follows; "ПОРОГ" also starts at 4 but takes in the consonant "Г" and gets 5. "СЛОН" has
// one vowel and is its own stem, while "КОТ" has none, since its significant length is 0.
TEST(MIMA, StemsByTheLetterRules) {
  FixtureBase base;
  expect_stems(base.context(),
               {
                   {"Я", 1, 1},        {"ТЫ", 2, 2},       {"ОН", 2, 2},     {"ЯД", 2, 2},
                   {"АД", 2, 2},       {"ЯЩ", 2, 2},       {"ИЗ", 0, 0},     {"А", 0, 0},
                   {"", 0, 0},         {"КОТ", 0, 0},      {"ОНИ", 3, 3},    {"ЯМА", 3, 3},
                   {"ЛИСА", 3, 3},     {"ДОМА", 3, 3},     {"СЛОН", 4, 4},   {"КНИГА", 4, 4},
                   {"ПОРОГ", 5, 5},    {"ДОРОГА", 5, 5},   {"ПРИВЕТ", 5, 5}, {"ТЫСЯЧА", 5, 5},
                   {"ПРОГРАММА", 6, 6}, {"PLUTO", 5, 5},   {"2005", 4, 4},   {"ВСТРЕЧ", 6, 6},
                   {"СТРАНА", 5, 5},   {"КРАСНЫЙ", 5, 5},  {"ЛОШАДЬ", 5, 5}, {"ЛОШАДКА", 5, 5},
                   {"ХВОСТ", 5, 5},    {"СТРАНСТВИЕ", 6, 6}, {"КИНО", 3, 3},  {"КАРП", 4, 4},
                   {"ВСТРЕЧАЯ", 6, 6}, {"  КНИГА  ", 4, 4},
               });
}

// A listed length replaces the letter rules and sets both bounds: "ПРИХОД" gets 3 from "ПРИ",
// where the rules would give 5. Of several listed beginnings the largest length wins, so "ПРИВЕТ"
// beats "ПРИ".
TEST(MIMA, ListedWordsGiveTheirStemLength) {
  FixtureBase base({.wordl = {{"ПРИВЕТ", 6}, {"ПРИ", 3}, {"КОТ", 7}, {"ДОМОВОЙ", 7}}});
  expect_stems(base.context(), {
                                   {"ПРИВЕТСТВИЕ", 6, 6},  // the longest listed beginning
                                   {"ПРИХОД", 3, 3},
                                   {"КОТЫ", 4, 4},  // capped at the word's length
                                   {"КОТ", 3, 3},
                                   {"ДОМ", 0, 0},  // a longer listed word never counts
                                   {"ДОМОВОЙ", 7, 7},
                               });
}

// "ПРИВЕТСТВИЯ" differs from the listed word in its last letter, so it falls back to the letter
// rules and their 6.
TEST(MIMA, ALongerListedWordDoesNotApplyToAShorterOne) {
  FixtureBase base({.wordl = {{"ПРИВЕТСТВИЕ", 9}}});
  expect_stems(base.context(), {{"ПРИВЕТ", 5, 5}, {"ПРИВЕТСТВИЯ", 6, 6}, {"ПРИВЕТСТВИЕМ", 9, 9}});
}

// The lookup has to select WORDL, so the caller's area is checked after both a hit and a miss.
TEST(FWORDL, RestoresTheCallersSelection) {
  FixtureBase base({.wordl = {{"ПРИ", 3}}});
  base.ws().select("OMON");
  const int area = base.ws().current_area();
  EXPECT_EQ(FWORDL(base.context().ws, cp866("ПРИХОД")), 3);
  EXPECT_EQ(FWORDL(base.context().ws, cp866("УХОД")), 0);
  EXPECT_EQ(base.ws().current_area(), area);
}

TEST(SRAVSL, ComparesWordsByTheirStems) {
  FixtureBase base;
  struct Case {
    const char* word1;
    int min1, max1;
    const char* word2;
    int min2, max2;
    int expected;
  };
  // Equal bounds make a stem fixed, and two fixed stems are compared over the longer one: "ЛИСА"
  // (3) and "ЛИСТ" (4) differ at the fourth letter. With one fixed stem, the other's lower bound
  // less 1 is used if greater: for "ИЗ" and "ИЗБА" (3, 4) that is 2 letters, a match worth 1.
  const Case cases[] = {
      {"КНИГА", 0, 0, "КНИГУ", 0, 0, 3},
      {"ДОМА", 0, 0, "ДОМОВОЙ", 0, 0, 0},  // 5 letters compared
      {"ЛИСА", 0, 0, "ЛИСТ", 0, 0, 0},
      {"Я", 0, 0, "ЯД", 0, 0, 0},
      {"ИЗ", 0, 0, "ИЗ", 0, 0, 3},
      {"ИЗ", 0, 0, "НА", 0, 0, 3},  // neither has a stem: nothing to compare
      {"ИЗ", 0, 0, "ИЗБА", 3, 4, 1},
      {"ИЗБА", 3, 4, "ИЗ", 0, 0, 1},
      {"ЛИСА", 3, 5, "ЛИСТВА", 3, 6, 1},
      {"ЛИСА", 4, 5, "ЛИСТВА", 4, 6, 0},
      {"АБВ", 2, 3, "АБГ", 2, 4, 0},  // neither fixed and only 2 letters: no match
      {"ЛИСА", 3, 3, "ЛИСТВА", 3, 6, 1},
      {"КОШКА     ", 0, 0, "КОШК", 4, 4, 3},
      {"ЛИС  ", 5, 5, "ЛИСА", 5, 5, 0},  // the blanks of a padded value count
      {"КНИГА", -1, 7, "КНИГУ", 0, 0, 3},  // a bound below 1 is worked out
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SRAVSL(base.context().ws, base.context().st, cp866(c.word1), c.min1, c.max1, cp866(c.word2), c.min2, c.max2),
              c.expected)
        << c.word1 << " / " << c.word2;
  }
}

// The bonus is added to the base score, 3 + 10 and 1 + 10, while a mismatch stays exactly 0.
TEST(SRAVSL, AddsTheMatchBonusOnlyToMatches) {
  FixtureBase base;
  base.state().IVESKOR = 10;
  Context& c = base.context();
  EXPECT_EQ(SRAVSL(c.ws, c.st, cp866("КНИГА"), 0, 0, cp866("КНИГУ"), 0, 0), 13);
  EXPECT_EQ(SRAVSL(c.ws, c.st, cp866("ИЗ"), 0, 0, cp866("ИЗБА"), 3, 4), 11);
  EXPECT_EQ(SRAVSL(c.ws, c.st, cp866("ЛИСА"), 0, 0, cp866("ЛИСТ"), 0, 0), 0);
}

// Without the listed "ДОМ" the same pair scores 0, being compared over 5 letters; here both stems
// are 3.
TEST(SRAVSL, UsesStemsFromTheWordList) {
  FixtureBase base({.wordl = {{"ДОМ", 3}}});
  EXPECT_EQ(SRAVSL(base.context().ws, base.context().st, cp866("ДОМА"), 0, 0, cp866("ДОМОВОЙ"), 0, 0), 3);
}

}  // namespace
}  // namespace vorna
