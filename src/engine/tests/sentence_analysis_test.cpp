// DIFSENT: what goes into the word array, what is learned and how it is stored.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/tests/engine_fixture.h"
#include "scramble/scrambler.h"
#include "text/codepage.h"

namespace vorna::engine_test {
namespace {

using text::operator""_866;

class DifsentTest : public ::testing::Test {
 protected:
  TestBase b;

  // Analyses a phrase (UTF-8) as the turn hands it over.
  AnalysisState analyse(std::string_view utf8, bool own_phrase = false) {
    const std::string phrase = cp(utf8);
    b.st().SENTINMAL = phrase;
    AnalysisState a;
    DIFSENT(b.c(), phrase, own_phrase ? Direction::kOutgoing : Direction::kIncoming, &a);
    return a;
  }

  // The entry that a word went into: an entry whose stem the word begins with.
  const std::string* entry_of(const AnalysisState& a, std::string_view word_utf8, bool* whole = nullptr) {
    const std::string word = cp(word_utf8);
    for (int i = 0; i < a.IMASL; ++i)
      if (a.MASL[i].size() >= 3 && text::begins_with(word, a.MASL[i])) {
        if (whole) *whole = a.MTYP[i] != 0;
        return &a.MASL[i];
      }
    return nullptr;
  }
};

TEST_F(DifsentTest, LearningDecisionByLengthModeAndDirection) {
  struct Case {
    const char* name;
    const char* phrase;
    DialogueMode mode;
    bool own;
    bool stored, warned;
  } cases[] = {
      {"12 characters", "ПРИВЕТ ДРУГА", DialogueMode::kConversation, false, false, true},
      {"13 characters", "ПРИВЕТ, ДРУГА", DialogueMode::kConversation, false, true, false},
      {"import of a short phrase", "КОШКА", DialogueMode::kTextImport, false, true, false},
      {"base import of a short phrase", "СОБАКА", DialogueMode::kBaseImport, false, true, false},
      {"the program's own phrase", "ЭТО ДЛИННАЯ ФРАЗА ПРОГРАММЫ", DialogueMode::kConversation, true, false, false},
      {"no analysable word at all", "А И НО ДА, НУ И ЧТО?", DialogueMode::kConversation, false, true, false},
  };
  for (const auto& k : cases) {
    const long before = b.sentence_count();
    b.ui().boxes.clear();
    b.st().IDIAL = k.mode;
    const AnalysisState a = analyse(k.phrase, k.own);
    EXPECT_EQ(b.sentence_count() - before, k.stored ? 1 : 0) << k.name;
    EXPECT_EQ(a.LASTSENT, k.stored ? b.sentence_count() : 0) << k.name;
    EXPECT_EQ(b.ui().infos().size(), k.warned ? 1u : 0u) << k.name;
    if (k.stored) {
      EXPECT_EQ(b.body_utf8(a.LASTSENT), k.phrase) << k.name;
    }
  }
}

TEST_F(DifsentTest, PhraseGenderDecidesLearningAndSetsPOLCHEL) {
  EXPECT_EQ(analyse("Я ПРИШЕЛ С РАБОТЫ ДОМОЙ").LASTSENT, 0);
  EXPECT_EQ(b.st().POLCHEL, Gender::kMale);
  const long stored = analyse("Я ПРИШЛА С РАБОТЫ ДОМОЙ").LASTSENT;
  EXPECT_GT(stored, 0);
  EXPECT_EQ(b.st().POLCHEL, Gender::kFemale);
  // The program's own phrase tells nothing about the user.
  analyse("Я ПРИШЕЛ С РАБОТЫ ДОМОЙ", true);
  EXPECT_EQ(b.st().POLCHEL, Gender::kFemale);
}

// A verb of masculine class right after the word "Я" (by the ending table)
// makes the phrase masculine first person even when POLFRAZ has no rule for
// its ending; a comma after "Я" leaves an empty piece in between.
TEST_F(DifsentTest, MasculineVerbRightAfterYaIsNotLearned) {
  b.add_row("OKON", {{"OK", cp("ОЖУ")}, {"TYP", cp("ГЛ")}, {"PAD", " "}, {"ROD", cp("М")},
                     {"CHI", cp("Е")}, {"IVESOK", "1"}});
  EXPECT_EQ(analyse("Я ХОЖУ ПО УЛИЦАМ ГОРОДА").LASTSENT, 0);
  EXPECT_GT(analyse("Я, ХОЖУ ПО УЛИЦАМ ГОРОДА").LASTSENT, 0);
  // The ending step belongs to conversation mode only.
  b.st().IDIAL = DialogueMode::kTextImport;
  EXPECT_GT(analyse("Я ХОЖУ ПО УЛИЦАМ ГОРОДА").LASTSENT, 0);
}

TEST_F(DifsentTest, FinalPunctuationAddsItsCueWords) {
  struct Case {
    const char* phrase;
    bool question, exclamation, ellipsis;
  } cases[] = {
      {"ГДЕ ТВОЯ КОШКА?", true, false, false},
      {"ГДЕ ТВОЯ КОШКА?!", false, true, false},
      {"ГДЕ ТВОЯ КОШКА...", false, false, true},
      {"ГДЕ ТВОЯ КОШКА.", false, false, false},
  };
  for (const auto& k : cases) {
    const AnalysisState a = analyse(k.phrase);
    EXPECT_EQ(entry_of(a, "ВОПРОС") != nullptr, k.question) << k.phrase;
    EXPECT_EQ(entry_of(a, "СПРАШИВАТЬ") != nullptr, k.question) << k.phrase;
    EXPECT_EQ(entry_of(a, "ЭМОЦИЯ") != nullptr, k.exclamation) << k.phrase;
    EXPECT_EQ(entry_of(a, "НЕДОСКАЗАННОСТЬ") != nullptr, k.ellipsis) << k.phrase;
  }
}

TEST_F(DifsentTest, ReflexiveVerbAddsSelfReferenceWords) {
  bool whole = true;
  const AnalysisState a = analyse("КОШКА УМЫВАЕТСЯ ЛАПОЙ");
  ASSERT_NE(entry_of(a, "СОБОЙ", &whole), nullptr);
  EXPECT_FALSE(whole);
  EXPECT_NE(entry_of(a, "САМОСТОЯТЕЛЬНО"), nullptr);
  EXPECT_EQ(entry_of(analyse("КОШКА УМЫВАЕТ ЛАПУ"), "СОБОЙ"), nullptr);
}

TEST_F(DifsentTest, WordIsAnalysedAgainWithoutItsPrefix) {
  b.add_row("PRIST", {{"PRIST", cp("ПЕРЕ")}});
  bool whole = true;
  const AnalysisState a = analyse("ОН ПЕРЕПИСАЛ ЗАДАНИЕ");
  ASSERT_NE(entry_of(a, "ПИСАЛ", &whole), nullptr);
  EXPECT_FALSE(whole);
  // Three letters or fewer after the prefix are not worth a second look.
  EXPECT_EQ(entry_of(analyse("ОН ПЕРЕЛЕЗ ЗАБОР"), "ЛЕЗ"), nullptr);
}

TEST_F(DifsentTest, CompletePairAddsItsWordsToLaterPhrasesToo) {
  b.add_row("PARW", {{"WORD1", cp("СОЛНЦЕ")}, {"WORD2", cp("ЛУНА")}, {"WORDA", cp("НЕБОСВОД")},
                     {"WORDB", cp("ЗВЕЗДЫ")}});
  EXPECT_EQ(entry_of(analyse("ЛУНА И СОЛНЦЕ СВЕТЯТ"), "НЕБОСВОД"), nullptr);
  EXPECT_NE(entry_of(analyse("СОЛНЦЕ И ЛУНА СВЕТЯТ"), "НЕБОСВОД"), nullptr);
  const AnalysisState later = analyse("КОШКА СПИТ НА ДИВАНЕ");
  EXPECT_NE(entry_of(later, "НЕБОСВОД"), nullptr);
  EXPECT_NE(entry_of(later, "ЗВЕЗДЫ"), nullptr);
}

TEST_F(DifsentTest, BodyIsScrambledOnlyWhenKODIsExactlyZAKOD) {
  b.settings().KOD = "ZAKOD";
  const long scrambled = analyse("СЕКРЕТНАЯ ФРАЗА О КОШКЕ").LASTSENT;
  b.settings().KOD = "ZAKOD ";
  const long plain = analyse("ОТКРЫТАЯ ФРАЗА О КОШКЕ").LASTSENT;
  ASSERT_GT(scrambled, 0);
  ASSERT_GT(plain, 0);
  EXPECT_TRUE(b.scrambled(scrambled));
  EXPECT_FALSE(b.scrambled(plain));
  EXPECT_EQ(b.body_utf8(scrambled), "СЕКРЕТНАЯ ФРАЗА О КОШКЕ");
  EXPECT_EQ(b.body_utf8(plain), "ОТКРЫТАЯ ФРАЗА О КОШКЕ");

  // Scrambled, " AB\t" would turn into a zero byte and cut the body short on
  // reading; such a phrase goes in plain and reads back whole.
  b.settings().KOD = "ZAKOD";
  ASSERT_FALSE(scramble::scrambles_without_zero(cp("ТЕСТ AB\tКОНЕЦ ФРАЗЫ")));
  const long tabbed = analyse("ТЕСТ AB\tКОНЕЦ ФРАЗЫ").LASTSENT;
  ASSERT_GT(tabbed, 0);
  EXPECT_FALSE(b.scrambled(tabbed));
  EXPECT_EQ(b.body_utf8(tabbed), "ТЕСТ AB\tКОНЕЦ ФРАЗЫ");
}

TEST_F(DifsentTest, NothingIsStoredWhenSentCannotBeWritten) {
  b.st().sent_writable = false;
  EXPECT_EQ(analyse("ЭТУ ФРАЗУ НЕКУДА ЗАПИСАТЬ").LASTSENT, 0);
  EXPECT_EQ(b.sentence_count(), 0);
  b.ws().select("REF");
  EXPECT_EQ(b.ws().reccount(), 0u);
}

}  // namespace
}  // namespace vorna::engine_test
