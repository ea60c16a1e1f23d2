// Endings, phrase gender and homonyms.
#include "analysis/grammar.h"

#include <gtest/gtest.h>

#include "analysis/tests/fixture_base.h"

namespace vorna {
namespace {

using testing::cp866;
using testing::FixtureBase;

TEST(POLFRAZ, GenderAndPersonOfAPhrase) {
  FixtureBase base;
  const std::pair<const char*, const char*> cases[] = {
      {"Я УСТАЛ", "1М"},
      {"Я УСТАЛА", "1Ж"},
      {"Я НЕ БЫЛА ТАМ", "1Ж"},  // НЕ and ТАМ are too short to be candidates
      {"Я ЖЕНЩИНА", "1Ж"},
      {"Я МУЖЧИНА", "1М"},     // before the "НА" ending
      {"Я ТАКАЯ", "1Ж"},
      {"Я ПИАНИСТ", "1М"},
      {"Я ЗАБЛУДИЛАСЬ", "1Ж"},
      {"Я ОДИНОКИЙ", "1М"},
      {"Я ЗАНЯТ", "00"},
      {"ТЫ ОШИБЛАСЬ", "2Ж"},
      {"ТЫ УМНЫЙ", "2М"},
      {"ТЫ УМНАЯ", "2Ж"},
      {"ТЫ ПИАНИСТ", "00"},    // no "ИСТ" rule in the second person
      {"ТЫ ЖЕНЩИНА", "2Ж"},    // only by its ending
      {"ОН УСТАЛ", "00"},
      {"Я ТЫ", "00"},
      {"", "00"},
      {"Я", "00"},
      {"ТЫ УМНАЯ, А Я УСТАЛ", "2Ж"},  // the first rule that holds wins
      {"Я УСТАЛ/А", "00"},            // "/" ends the collection with the word before it
      {"Я ДУМАЮ, ЧТО УСТАЛ", "00"},   // each pronoun pairs with the next candidate only
      {"ЯБЛОКО КРАСНАЯ", "1Ж"},
      {"ДОМ Я,,УСТАЛА", "1Ж"},
  };
  for (const auto& [phrase, mark] : cases) {
    EXPECT_EQ(POLFRAZ(base.context().st, cp866(phrase)), cp866(mark)) << phrase;
  }
}

TEST(POLFRAZ, LooksPastAHundredCandidates) {
  FixtureBase base;
  std::string phrase;
  for (int i = 0; i < 120; ++i) phrase += "СЛОВО ";
  phrase += "Я УСТАЛА";
  EXPECT_EQ(POLFRAZ(base.context().st, cp866(phrase)), cp866("1Ж"));
}

TEST(OKON, TheLongestListedEndingWins) {
  FixtureBase base({.okon = {
                        {"АЯ", "ПР", "И", "Ж", "Е", 3},
                        {"НАЯ", "ПР", "И", "Ж", "", 5},
                        {"ОМ", "СУ", "Т", "М", "Е", 1},
                        {"УЛ", "ГЛ", "П", "М", "Е", 7},
                        {"УЛ", "СУ", "И", "М", "Е", 9},
                    }});
  struct Case {
    const char* word;
    const char* cls;
    long bonus;
  };
  const Case cases[] = {
      {"КРАСНАЯ", "ПРИЖ ", 5},  // class fields at their stored widths
      {"СИНЯЯ", "СУ", 0},       // no listed ending among its last five to two letters
      {"БОЛЬШАЯ", "ПРИЖЕ", 3},
      {"ДОМ", "СУТМЕ", 1},      // a three-letter word: whole, then its last two letters
      {"УСНУЛ", "ГЛПМЕ", 7},    // of equal endings the first in index order counts
      {"ЛЕС", "СУ", 0},
  };
  Context& c = base.context();
  for (const Case& k : cases) {
    base.ws().select("REF");
    std::string cls = "junk";
    long bonus = -1;
    OKON(c.ws, cp866(k.word), cls, bonus);
    EXPECT_EQ(cls, cp866(k.cls)) << k.word;
    EXPECT_EQ(bonus, k.bonus) << k.word;
    // A match leaves the ending table selected; no match restores the caller's.
    EXPECT_EQ(base.ws().alias(), k.bonus == 0 ? "REF" : "OKON") << k.word;
  }
}

TEST(FOMON, AHomonymIsAListedWordWithAStemNoLongerThanTheStem) {
  FixtureBase base({.omon = {"ЛУКАВСТВО", "ЛУКИ", "ЗАМОК"}});
  Context& c = base.context();
  base.ws().select("PARW");
  struct Case {
    const char* stem;
    int lmin, lmax;
    bool homonym;
  };
  const Case cases[] = {
      {"ЛУК", 3, 3, true},     // ЛУКАВСТВО does not match, the scan goes on to ЛУКИ
      {"ЛУКАВ", 5, 5, false},  // ЛУКАВСТВО has a longer stem
      {"ЛУКОВ", 5, 5, false},  // nothing listed begins with it
      {"ЗАМОК", 5, 5, true},
      {"ЗАМ", 3, 3, false},    // ЗАМОК has a longer stem
  };
  for (const Case& k : cases) {
    EXPECT_EQ(FOMON(c.ws, c.st, cp866(k.stem), k.lmin, k.lmax), k.homonym) << k.stem;
    EXPECT_EQ(base.ws().alias(), "PARW");
  }
}

TEST(FOMON, AListedWordWithoutAStemMatchesOnItsStem) {
  FixtureBase base({.omon = {"ЛУК"}});
  EXPECT_TRUE(FOMON(base.context().ws, base.context().st, cp866("ЛУК"), 3, 3));
}

}  // namespace
}  // namespace vorna
