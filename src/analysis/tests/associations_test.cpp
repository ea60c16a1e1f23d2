// The word array: merging by stem, homonyms, capacity, triad walks and pairs.
#include "analysis/associations.h"

#include <gtest/gtest.h>

#include "analysis/tests/fixture_base.h"
#include "analysis/words.h"
#include "text/codepage.h"

namespace vorna {
namespace {

using testing::cp866;
using testing::FixtureBase;
using testing::FixtureRows;

struct Entry {
  const char* stem;
  long weight;
  bool whole_word;
};

void expect_array(const AnalysisState& a, std::initializer_list<Entry> expected) {
  ASSERT_EQ(a.IMASL, static_cast<int>(expected.size()));
  int i = 0;
  for (const Entry& e : expected) {
    EXPECT_EQ(a.MASL[i], cp866(e.stem)) << "entry " << i + 1;
    EXPECT_EQ(a.MVES[i], e.weight) << e.stem;
    EXPECT_EQ(static_cast<bool>(a.MTYP[i]), e.whole_word) << e.stem;
    ++i;
  }
}

void set_weights(ProgramState& st) {
  st.settings.IVES1 = 5;
  st.settings.IVESTR1 = 20;
  st.settings.IVESTR2 = 30;
  st.settings.IOMON = 4;
}

TEST(SBORMAS, MergesWordsOfTheSameStem) {
  FixtureBase base;
  Context& c = base.context();
  AnalysisState a;
  a.IVES = 10;
  EXPECT_TRUE(SBORMAS(c, a, cp866("КНИГА"), false));
  a.IVES = 5;
  EXPECT_TRUE(SBORMAS(c, a, cp866("КНИГУ"), true));  // 10 + 2 beats 5
  expect_array(a, {{"КНИГ", 12, true}});
  a.IVES = 50;
  EXPECT_TRUE(SBORMAS(c, a, cp866("КНИГИ"), false));
  expect_array(a, {{"КНИГ", 50, true}});  // the flag never goes back
  EXPECT_EQ(a.MASLMIN[0], 4);
  EXPECT_EQ(a.MASLMAX[0], 4);
}

TEST(SBORMAS, AWordWithoutAStemAddsNothing) {
  FixtureBase base;
  AnalysisState a;
  EXPECT_FALSE(SBORMAS(base.context(), a, cp866("КОТ"), true));
  EXPECT_EQ(a.IMASL, 0);
}

TEST(SBORMAS, GivenBoundsAreUsedAsTheyAre) {
  FixtureBase base;
  AnalysisState a;
  a.IVES = 7;
  EXPECT_TRUE(SBORMAS(base.context(), a, cp866("ПРИВЕТСТВИЕ"), true, StemBounds{3, 8}));
  expect_array(a, {{"ПРИВЕТСТ", 7, true}});
  EXPECT_EQ(a.MASLMIN[0], 3);
  a.IVES = 1;
  EXPECT_TRUE(SBORMAS(base.context(), a, cp866("ПРИВЕТ"), false, StemBounds{3, 6}));
  EXPECT_EQ(a.IMASL, 2);
  // Tried from 9 letters down to 5: the first entry equals 8 of them.
  EXPECT_TRUE(SBORMAS(base.context(), a, cp866("ПРИВЕТСТВУЮ"), false, StemBounds{5, 9}));
  expect_array(a, {{"ПРИВЕТСТ", 9, true}, {"ПРИВЕТ", 1, false}});
}

TEST(SBORMAS, MergesIntoTheFirstEntryThatMatchesAtAnyLength) {
  FixtureBase base;
  Context& c = base.context();
  AnalysisState a;
  a.IVES = 1;
  EXPECT_TRUE(SBORMAS(c, a, cp866("ПРИВЕТ"), false, StemBounds{6, 6}));
  EXPECT_TRUE(SBORMAS(c, a, cp866("ПРИВЕТСТВИЕ"), false, StemBounds{7, 8}));
  a.IVES = 9;
  // ПРИВЕТСТ matches at 8 letters, but ПРИВЕТ (at 6) comes first in the array.
  EXPECT_TRUE(SBORMAS(c, a, cp866("ПРИВЕТСТВУЮ"), true, StemBounds{6, 9}));
  expect_array(a, {{"ПРИВЕТ", 9, true}, {"ПРИВЕТСТ", 1, false}});
}

TEST(SBORMAS, ResettingTheCountStartsAFreshArray) {
  FixtureBase base;
  Context& c = base.context();
  AnalysisState a;
  a.IVES = 1;
  for (const char* w : {"КНИГА", "ЛАМПА", "ДОРОГА"}) SBORMAS(c, a, cp866(w), false);
  a.IMASL = 0;
  a.IVES = 4;
  for (const char* w : {"ДОРОГИ", "КНИГИ", "ДОРОГОЙ"}) SBORMAS(c, a, cp866(w), true);
  expect_array(a, {{"ДОРОГ", 6, true}, {"КНИГ", 4, true}});
}

TEST(SBORMAS, AHomonymLowersTheCallersWeight) {
  FixtureBase base({.omon = {"ЛУК"}});
  set_weights(base.state());
  Context& c = base.context();
  AnalysisState a;
  a.IVES = 10;
  EXPECT_TRUE(SBORMAS(c, a, cp866("ЛУКА"), true));
  EXPECT_EQ(a.IVES, 6);
  EXPECT_TRUE(SBORMAS(c, a, cp866("КНИГА"), true));  // starts from the lowered weight
  EXPECT_TRUE(SBORMAS(c, a, cp866("ЛУКИ"), true));   // merged: not lowered again
  EXPECT_EQ(a.IVES, 6);
  expect_array(a, {{"ЛУК", 8, true}, {"КНИГ", 6, true}});
}

// Distinct four-letter words with one vowel: each is its own stem.
std::string distinct_word(int n) {
  static const std::string consonants = cp866("БВГДЖЗКЛМНПРСТФХЦЧШЩ");  // 20
  std::string w;
  w += consonants[n % 20];
  w += cp866("А");
  w += consonants[(n / 20) % 20];
  w += consonants[(n / 400) % 20];
  return w;
}

TEST(SBORMAS, TheArrayHoldsSeventeenHundredStems) {
  FixtureBase base;
  Context& c = base.context();
  AnalysisState a;
  a.IVES = 1;
  for (int n = 0; n < ProgramState::KASL; ++n) ASSERT_TRUE(SBORMAS(c, a, distinct_word(n), false));
  EXPECT_TRUE(base.port().infos().empty());

  // Each refusal owes the user the full-array box, shown by the caller once
  // it holds no index.
  EXPECT_FALSE(SBORMAS(c, a, distinct_word(1700), true));
  EXPECT_EQ(a.IMASL, 1700);
  EXPECT_EQ(a.untold_array_full, 1);
  EXPECT_TRUE(base.port().infos().empty());
  EXPECT_EQ(array_full_message(), text::utf8_to_cp1251("НЕ ХВАТАЕТ РАЗМЕРНОСТИ МАССИВА MASL"));

  EXPECT_TRUE(SBORMAS(c, a, distinct_word(17), true));  // a known stem still merges
  EXPECT_EQ(a.MVES[17], 3);
  EXPECT_TRUE(a.MTYP[17]);
  EXPECT_FALSE(SBORMAS(c, a, distinct_word(1701), false));  // and each refusal says so
  EXPECT_EQ(a.untold_array_full, 2);
  EXPECT_EQ(a.IMASL, 1700);
}

TEST(FTRIAD, TheCatAndMouseWalk) {
  struct Case {
    long ives1, ivesdob;
    long cat_weight;
  };
  // The word itself merges into the entry КОШК made by the sibling walk: the
  // greater of that entry's weight + 2 and the word's own weight wins.
  const Case cases[] = {
      {5, 2, 30 + 2 + 1 + 3 + 2},
      {100, 2, 100 + 2 + 1},
      {5, 0, 30 + 0 + 1 + 3 + 2},
  };
  for (const Case& k : cases) {
    FixtureBase base({.triad = {{"КОШКА", "А", "МЫШЬ"}}});
    set_weights(base.state());
    base.state().settings.IVES1 = k.ives1;
    AnalysisState a;
    a.IVESDOB = k.ivesdob;
    FTRIAD(base.context(), a, cp866("КОШКУ"), true);
    expect_array(a, {{"МЫШЬ", 20 + k.ivesdob + 1 + 3, false}, {"КОШК", k.cat_weight, true}});
  }
}

// Every scan, sibling walk and chain, with the stops at the first record that
// does not match. Order 1 (WORDA): ВОЛК ЗЕРНО КОШКА КОШКИ ЛИСА МЫШЬ СОБАК
// СОБАКА СОВА ЯД; order 2 (plain WORDB): ЗЕРНО КОСТЬ КОШКА МЫШИ МЫШЬ МЫШЬ
// МЫШЬЕВИК МЫШЬЮ СОБАКИ ХВОСТ.
const FixtureRows kAnimals = {.triad = {
                                  {"КОШКА", "А", "МЫШЬ"},       // 1
                                  {"КОШКИ", "Н", "ХВОСТ"},      // 2
                                  {"СОВА", "О", "МЫШЬ"},        // 3
                                  {"ЗЕРНО", "В", "МЫШИ"},       // 4
                                  {"МЫШЬ", "Ф", "ЗЕРНО"},       // 5
                                  {"ЯД", "А", "МЫШЬЕВИК"},      // 6
                                  {"ЛИСА", "А", "МЫШЬЮ"},       // 7
                                  {"СОБАКА", "А", "КОШКА"},     // 8
                                  {"СОБАК", "Н", "КОСТЬ"},      // 9
                                  {"ВОЛК", "А", "СОБАКИ"},      // 10
                              }};

TEST(FTRIAD, WalksEveryScanInItsOrder) {
  FixtureBase base(kAnimals);
  set_weights(base.state());
  AnalysisState a;
  a.IVESDOB = 2;
  FTRIAD(base.context(), a, cp866("КОШКУ"), true);
  // Weight = base + 2 + relation (А +1, Н -1, О/В/Ф -2) + match 3.
  expect_array(a, {
                      {"МЫШЬ", 20 + 2 + 1 + 3, false},   // scan A, triad 1
                      {"СОВ", 30 + 2 - 2 + 3, false},    // siblings through МЫШЬ forward, 3
                      // triad 1 itself going back (36), then КОШКИ of triad 2
                      // going back from ХВОСТ (38), then КОШКА from the
                      // siblings through СОБАКА (40), and the word itself (42).
                      {"КОШК", 42, true},
                      {"ЗЕРН", 20 + 2 - 2 + 3, false},   // chain from МЫШЬ, triad 5
                      {"ХВОСТ", 20 + 2 - 1 + 3, false},  // scan A, triad 2
                      {"СОБАК", 30 + 2 + 1 + 3, false},  // scan B, triad 8
                      {"КОСТЬ", 30 + 2 - 1 + 3, false},  // siblings through СОБАКА back, 9
                      {"ВОЛК", 20 + 2 + 1 + 3, false},   // chain to СОБАКА, triad 10
                  });
  // ЛИСА (triad 7) lies beyond МЫШЬЕВИК, where the siblings of МЫШЬ stop.
}

TEST(FTRIAD, TheWordTakesTheRelationOfTheRecordWhereTheScansStopped) {
  FixtureBase base(kAnimals);
  set_weights(base.state());
  AnalysisState a;
  a.IVESDOB = 2;
  // No triad mentions ПОЛ: scan B stops on the key after it in order 2,
  // СОБАКИ of triad 10, relation А (+1).
  FTRIAD(base.context(), a, cp866("ПОЛЕ"), true);
  expect_array(a, {{"ПОЛ", 5 + 2 + 1, true}});
}

TEST(FTRIAD, OnlyTheWordItselfOutsideTheDialogue) {
  FixtureRows rows = kAnimals;
  rows.parw = {{"КОШКА", "МЫШЬ", "ДОМ", "НОРА"}};
  for (const bool dialogue : {false, true}) {
    FixtureBase base(rows);
    set_weights(base.state());
    if (!dialogue) base.state().IDIAL = DialogueMode::kBaseImport;
    base.ws().select("TRIAD");
    base.ws().go_to(2);  // КОШКИ, relation Н
    base.ws().select("OKON");
    AnalysisState a;
    a.IVESDOB = 2;
    FTRIAD(base.context(), a, cp866("КОШКУ"), false);
    if (dialogue) {
      EXPECT_EQ(a.IMASL, 8);
      EXPECT_EQ(base.state().MPAR[1], 1);
    } else {
      // The relation is that of the record where earlier work left TRIAD.
      expect_array(a, {{"КОШК", 5 + 2 - 1, false}});
      EXPECT_EQ(base.state().MPAR[1], 0);
    }
  }
}

TEST(FTRIAD, AnEmptyTriadTableAddsTheWordAlone) {
  FixtureBase base;
  set_weights(base.state());
  AnalysisState a;
  a.IVESDOB = 3;
  FTRIAD(base.context(), a, cp866("КОШКУ"), true);
  expect_array(a, {{"КОШК", 5 + 3, true}});
}

TEST(FTRIAD, AWordWithoutAStemAddsNothingAtAll) {
  FixtureBase base({.triad = {{"КОТ", "А", "МЫШЬ"}, {"КОТЕНОК", "А", "МОЛОКО"}}});
  set_weights(base.state());
  AnalysisState a;
  FTRIAD(base.context(), a, cp866("КОТ"), true);
  EXPECT_EQ(a.IMASL, 0);
}

TEST(FVES, RelationWeights) {
  const std::pair<const char*, long> cases[] = {
      {"А", 1}, {"В", -2}, {"О", -2}, {"Ф", -2}, {"Н", -1}, {"Б", 0}, {" ", 0}, {"A", 0},
  };
  for (const auto& [relation, weight] : cases) {
    FixtureBase base({.triad = {{"КОШКА", relation, "МЫШЬ"}}});
    base.ws().select("REF");  // read through the alias, whatever is selected
    EXPECT_EQ(FVES(base.context().ws), weight) << relation;
  }
}

TEST(FVES, BlankPastTheEnd) {
  FixtureBase base({.triad = {{"КОШКА", "А", "МЫШЬ"}}});
  base.ws().select("TRIAD");
  base.ws().go_to(2);
  EXPECT_EQ(FVES(base.context().ws), 0);
}

// A pair of words that completes only when its first word is followed by its
// second. СОЛНЦАМИ keeps a longer stem, so its pair is passed over.
const FixtureRows kPairs = {.parw = {
                                {"СОЛНЦАМИ", "ЛУНОЙ", "ЗВЕЗДЫ", "НЕБО"},
                                {"СОЛНЦЕ", "ЛУНА", "ДЕНЬ", "НОЧЬ"},
                            }};

void say(FixtureBase& base, const char* sentence) {
  const std::string phrase = cp866(sentence);
  PhraseWords words(base.state(), phrase);
  AnalysisState a;
  while (words.next()) {
    if (WORDLEN(base.state(), words.word()) > 0) FTRIAD(base.context(), a, words.word(), true);
  }
}

TEST(FPARW, APairCompletesOnlyInTheRightOrder) {
  {
    FixtureBase base(kPairs);
    say(base, "СОЛНЦЕ И ЛУНА");
    EXPECT_EQ(base.state().MPAR, (std::vector<int>{0, 0, 2}));
    say(base, "СОЛНЦЕ");  // the first word starts the pair over
    EXPECT_EQ(base.state().MPAR[2], 1);
  }
  {
    FixtureBase base(kPairs);
    say(base, "ЛУНА И СОЛНЦЕ");
    EXPECT_EQ(base.state().MPAR[2], 1);
    say(base, "ВОТ ЛУНА");  // marks carry over to later sentences
    EXPECT_EQ(base.state().MPAR[2], 2);
    say(base, "ЛУНА");
    EXPECT_EQ(base.state().MPAR[2], 3);
  }
}

TEST(FPARW, LeavesThePairTableInItsSecondOrder) {
  FixtureBase base(kPairs);
  base.ws().select("REF");
  FPARW(base.context().ws, base.context().st, cp866("СОЛНЦ"));
  EXPECT_EQ(base.ws().alias(), "PARW");
  EXPECT_EQ(base.ws().order(), 2);
  EXPECT_EQ(base.state().MPAR, (std::vector<int>{0, 0, 1}));
}

}  // namespace
}  // namespace vorna
