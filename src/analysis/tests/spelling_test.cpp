// The spelling check of the user's phrase.
#include "analysis/spelling.h"

#include <gtest/gtest.h>

#include "analysis/tests/fixture_base.h"
#include "text/codepage.h"

namespace vorna {
namespace {

using testing::cp866;
using testing::FixtureBase;
using testing::FixtureRows;

std::string one_word_question(std::string_view stem_utf8) {
  return text::utf8_to_cp1251("ВЫ УВЕРЕНЫ, ЧТО СЛОВО(" + std::string(stem_utf8) +
                              ")ВВЕДЕНО ВАМИ ПРАВИЛЬНО?");
}
std::string several_words_question(std::string_view stems_utf8) {
  return text::utf8_to_cp1251("ВЫ УВЕРЕНЫ, ЧТО СЛЕДУЮЩИЕ СЛОВА(" + std::string(stems_utf8) +
                              ")ВВЕДЕНЫ ВАМИ ПРАВИЛЬНО?");
}

// One known word in each of the six sources.
const FixtureRows kKnownWords = {
    .wordl = {{"ЗДРАВСТВУЙ", 6}},
    .triad = {{"КОШКА", "А", "МЫШЬ"}},
    .ref = {"ДРУГОМ"},
    .parw = {{"СОЛНЦЕ", "ЛУНА", "ДЕНЬ", "НОЧЬ"}},
};

TEST(ORFOFRAZ, KnownStemsRaiseNoQuestion) {
  const char* phrases[] = {
      "ДРУГ",          // REF: a longer stored word begins with the stem
      "КОШКИ",         // TRIAD by word A
      "МЫШЬЮ",         // TRIAD by the plain word B
      "ЗДРАВСТВУЙТЕ",  // the word list
      "СОЛНЦЕ",        // PARW by its first word
      "ЛУНА",          // PARW by its second word
      "КОТ И ПЕС",     // no significant word at all
      "ДРУГ, КОШКИ И ЛУНА!",
  };
  for (const char* phrase : phrases) {
    FixtureBase base(kKnownWords);
    EXPECT_TRUE(ORFOFRAZ(base.context(), cp866(phrase))) << phrase;
    EXPECT_TRUE(base.port().questions().empty()) << phrase;
  }
}

TEST(ORFOFRAZ, AsksAboutTheUnknownStemsWordForWord) {
  struct Case {
    FixtureRows rows;
    const char* phrase;
    std::string question;
  };
  const Case cases[] = {
      {{}, "ПРИВЕТ ДРУГ", several_words_question("ПРИВЕ,ДРУГ")},
      {{.ref = {"ПРИВЕТСТВИЕ"}}, "ПРИВЕТ ДРУГ", one_word_question("ДРУГ")},
      {{}, "ДРУГ, ДРУГ", several_words_question("ДРУГ,ДРУГ")},  // a repeat is listed again
      {kKnownWords, "МОЙ ДРУГ ЯША", one_word_question("ЯША")},
      {{}, "ТЫСЯЧА ОНА", several_words_question("ТЫСЯЧ,ОНА")},
  };
  for (const Case& c : cases) {
    for (const bool answer : {true, false}) {
      FixtureBase base(c.rows);
      base.port().answers = {answer};
      EXPECT_EQ(ORFOFRAZ(base.context(), cp866(c.phrase)), answer) << c.phrase;
      ASSERT_EQ(base.port().questions().size(), 1u) << c.phrase;
      EXPECT_EQ(base.port().questions()[0], c.question) << c.phrase;
    }
  }
}

TEST(ORFOFRAZ, NoCheckOutsideTheUsersDialogue) {
  for (int variant = 0; variant < 2; ++variant) {
    FixtureBase base;
    if (variant == 0) base.state().IOTV = Direction::kOutgoing;
    if (variant == 1) base.state().IDIAL = DialogueMode::kTextImport;
    EXPECT_TRUE(ORFOFRAZ(base.context(), cp866("ПРИВЕТ ДРУГ"))) << variant;
    EXPECT_TRUE(base.port().questions().empty()) << variant;
  }
}

// 60 distinct unknown words: a question holds 50 stems, the rest follow in a
// second question, and a "no" to the first ends the check at once.
TEST(ORFOFRAZ, MoreThanFiftyUnknownStemsAreAskedInSeveralQuestions) {
  const std::string consonants = cp866("БВГДЖЗКЛМН");
  std::string phrase, first50, last10;
  for (int i = 0; i < 60; ++i) {
    // One vowel: the stem is the whole four-letter word.
    const std::string word = std::string(1, consonants[i / 10]) + cp866("О") +
                             consonants[i % 10] + cp866("Т");
    phrase += word + " ";
    std::string& list = i < 50 ? first50 : last10;
    if (!list.empty()) list += ',';
    list += text::cp866_to_cp1251(word);
  }
  const std::string head = text::utf8_to_cp1251("ВЫ УВЕРЕНЫ, ЧТО СЛЕДУЮЩИЕ СЛОВА(");
  const std::string tail = text::utf8_to_cp1251(")ВВЕДЕНЫ ВАМИ ПРАВИЛЬНО?");
  {
    FixtureBase base;
    base.port().answers = {true, true};
    EXPECT_TRUE(ORFOFRAZ(base.context(), phrase));
    ASSERT_EQ(base.port().questions().size(), 2u);
    EXPECT_EQ(base.port().questions()[0], head + first50 + tail);
    EXPECT_EQ(base.port().questions()[1], head + last10 + tail);
  }
  {
    FixtureBase base;
    base.port().answers = {false};
    EXPECT_FALSE(ORFOFRAZ(base.context(), phrase));
    EXPECT_EQ(base.port().questions().size(), 1u);
  }
  {
    FixtureBase base;
    base.port().answers = {true, false};
    EXPECT_FALSE(ORFOFRAZ(base.context(), phrase));
  }
}

TEST(ORFO, SearchesEverySourceAndRestoresTheSelection) {
  FixtureBase base(kKnownWords);
  Context& c = base.context();
  base.ws().select("OKON");
  for (const char* stem : {"ДРУГ", "КОШК", "МЫШ", "ЗДРАВС", "СОЛН", "ЛУН"}) {
    EXPECT_TRUE(ORFO(c.ws, cp866(stem))) << stem;
    EXPECT_EQ(base.ws().alias(), "OKON");
  }
  EXPECT_FALSE(ORFO(c.ws, cp866("НОЧ")));  // the words a pair implies are not searched
  EXPECT_FALSE(ORFO(c.ws, cp866("ДРУГА")));
  EXPECT_EQ(base.ws().alias(), "OKON");
}

}  // namespace
}  // namespace vorna
