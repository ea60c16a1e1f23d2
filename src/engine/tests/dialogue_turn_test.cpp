// Answer choice and the turn: OTVET, FSLASH, VAROTV and OTVETVORNA.
#include <gtest/gtest.h>

#include "base/sentence_store.h"
#include "table/posix_env.h"
#include "engine/engine.h"
#include "engine/tests/engine_fixture.h"
#include "text/codepage.h"
#include "text/wrap.h"

namespace vorna::engine_test {
namespace {

using text::operator""_866;

std::string utf8(std::string_view cp1251) { return text::cp1251_to_utf8(cp1251); }

TEST(FslashTest, SpokenPartOfAStoredSentence) {
  const std::pair<const char*, const char*> cases[] = {
      {"ПРИВЕТ/КАК ДЕЛА", "ПРИВЕТ"}, {"ПРИВЕТ  /X", "ПРИВЕТ  "}, {"/ТОЛЬКО ПОМЕТКА", ""},
      {"A/B/C", "A"},                {"ПРИВЕТ   ", "ПРИВЕТ"},    {"", ""},
      {"  ОТСТУП", "  ОТСТУП"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(FSLASH(in), out) << in;
}

void set_KOLISP(TestBase& b, long sentence, long value) {
  auto& ws = b.ws();
  ws.select("NSENT");
  ws.go_to(sentence);
  ASSERT_TRUE(ws.rlock());
  ws.put("KOLISP", value);
  ws.unlock();
}

class AnswerTest : public ::testing::Test {
 protected:
  TestBase b;
  void SetUp() override {
    b.learn("КОШКА СПИТ/НА ДИВАНЕ");
    b.learn("КТО ТАМ?");
    b.learn("/ТОЛЬКО ПОМЕТКА");
    b.learn("ДОБРЫЙ ДЕНЬ  ");
    b.begin_run();
  }
};

// With no weight gained, answers go from the highest number down; each is
// taken out of play; once all are, sentence 1 comes again.
TEST_F(AnswerTest, ChoosesMarksAndFormatsTheAnswer) {
  set_KOLISP(b, 4, 8);
  set_KOLISP(b, 3, 9);
  const char* expected[] = {"ДОБРЫЙ ДЕНЬ.", ".", "КТО ТАМ?", "КОШКА СПИТ.", "КОШКА СПИТ."};
  for (const char* e : expected) EXPECT_EQ(utf8(OTVET(b.c())), e);
  for (long s = 1; s <= 4; ++s) EXPECT_EQ(b.st().weights.FSENTR(s), WeightTable::kExcluded);
  EXPECT_EQ(b.KOLISP(4), 9);
  EXPECT_EQ(b.KOLISP(3), 9);
  EXPECT_EQ(b.KOLISP(2), 1);
  EXPECT_EQ(b.KOLISP(1), 2);
}

TEST_F(AnswerTest, GreatestWeightWinsAndTiesGoToTheHigherNumber) {
  b.st().weights.FSENTW(1, 7);
  b.st().weights.FSENTW(2, 7);
  EXPECT_EQ(utf8(OTVET(b.c())), "КТО ТАМ?");
  EXPECT_EQ(utf8(OTVET(b.c())), "КОШКА СПИТ.");
}

// A sentence that says what the person has just said, word for word, is
// passed over for this answer only; a phrase that merely shares its words is
// answered as usual.
TEST_F(AnswerTest, ThePersonsOwnPhraseIsNotHandedBack) {
  const std::pair<const char*, const char*> cases[] = {
      {"КОШКА   СПИТ!", "ДОБРЫЙ ДЕНЬ."},  // the spoken part of sentence 1
      {"КОШКА СПИТ ?!", "ДОБРЫЙ ДЕНЬ."},
      {"КОШКА СПИТ ДОМА", "КОШКА СПИТ."},
      {"", "КОШКА СПИТ."},
  };
  for (const auto& [said, expected] : cases) {
    b.begin_run();
    for (long s = 2; s <= 3; ++s) b.st().weights.FSENTW(s, WeightTable::kExcluded);
    b.st().weights.FSENTW(1, 50);
    b.st().SENTIN = cp(said);
    EXPECT_EQ(utf8(OTVET(b.c())), expected) << said;
  }
  // Held aside, not used: it keeps its weight and answers the next phrase.
  b.begin_run();
  b.st().weights.FSENTW(1, 50);
  b.st().SENTIN = cp("Кошка спит.");
  const long uses = b.KOLISP(1);
  EXPECT_EQ(utf8(OTVET(b.c())), "ДОБРЫЙ ДЕНЬ.");
  EXPECT_EQ(b.st().weights.FSENTR(1), 50);
  EXPECT_EQ(b.KOLISP(1), uses);
  b.st().SENTIN = cp("ГДЕ КОШКА?");
  EXPECT_EQ(utf8(OTVET(b.c())), "КОШКА СПИТ.");
}

TEST_F(AnswerTest, RunnerUpIsShownWithoutBeingUsed) {
  EXPECT_EQ(VAROTV(b.c()), "");  // no search yet
  b.st().PIBLMAX = 1;
  b.st().PIMAX = 1;
  EXPECT_EQ(VAROTV(b.c()), text::VIVEKR(text::utf8_to_cp1251(" Vorna: КОШКА СПИТ")));
  EXPECT_EQ(b.st().weights.FSENTR(1), 0);
  EXPECT_EQ(b.KOLISP(1), 0);
}

// A forgotten sentence keeps its weight and its references, but is never said:
// not as the answer, not as the runner-up, not by the clock's pick.
TEST_F(AnswerTest, AForgottenSentenceIsNeverSaid) {
  ASSERT_EQ(forget_sentence(b.c(), 1), ForgetResult::kForgotten);
  b.st().weights.FSENTW(1, 50);
  EXPECT_EQ(utf8(OTVET(b.c())), "ДОБРЫЙ ДЕНЬ.");
  EXPECT_EQ(b.st().last_answer, 4);
  EXPECT_EQ(b.KOLISP(1), 0);
  b.st().PIBLMAX = 1;
  b.st().PIMAX = 1;
  EXPECT_EQ(VAROTV(b.c()), "");
  EXPECT_FALSE(sayable(b.c(), 1));
  EXPECT_EQ(sentence_for_window(b.c(), 1), "");
  // Only the forgotten one left in play: nothing is said.
  b.begin_run();
  for (long s = 2; s <= 4; ++s) b.st().weights.FSENTW(s, WeightTable::kExcluded);
  EXPECT_EQ(utf8(OTVET(b.c())), ".");
  EXPECT_EQ(b.st().last_answer, 0);
}

// An old base may hold one sentence twice. Once VORNA has said it, its twin
// is passed over as an excluded sentence is, though it has the most weight.
TEST(AnswerTwinTest, ATwinOfASentenceAlreadySaidIsPassedOver) {
  TestBase b;
  b.learn("КОШКА СПИТ НА ОКНЕ.");
  b.learn("КОШКА СПИТ НА ОКНО.");
  b.learn("СОБАКА ЛАЕТ ВО ДВОРЕ");
  b.learn("ДОБРЫЙ ВЕЧЕР");
  // Sentence 2 becomes the twin of sentence 1, as a base written before the
  // twin rule may hold it.
  WSENT(b.c(), "КОШКА СПИТ НА ОКНЕ."_866, 2, b.st().IFSENT);
  b.begin_run();
  auto& w = b.st().weights;
  w.FSENTW(1, 90);
  w.FSENTW(2, 100);
  w.FSENTW(3, 50);
  EXPECT_EQ(utf8(OTVET(b.c())), "КОШКА СПИТ НА ОКНЕ.");
  EXPECT_EQ(utf8(OTVET(b.c())), "СОБАКА ЛАЕТ ВО ДВОРЕ.");
  EXPECT_EQ(w.FSENTR(1), WeightTable::kExcluded);
  EXPECT_EQ(b.KOLISP(1), 0) << "passed over, never said";
  EXPECT_EQ(utf8(OTVET(b.c())), "ДОБРЫЙ ВЕЧЕР.");
}

TEST(AnswerLockTest, RefusedLockLeavesTheUseCount) {
  TestBase b(true);
  b.learn("ДОБРЫЙ ДЕНЬ");
  b.begin_run();
  table::PosixEnv other_env;
  table::Workspace other(other_env, b.folder());
  other.open_table("NSENT.DIA");
  other.go_to(1);
  ASSERT_TRUE(other.rlock());
  EXPECT_EQ(utf8(OTVET(b.c())), "ДОБРЫЙ ДЕНЬ.");
  EXPECT_EQ(b.ui().questions().size(), 1u);
  EXPECT_EQ(b.KOLISP(1), 0);
  EXPECT_EQ(b.st().weights.FSENTR(1), WeightTable::kExcluded);
}

class TurnTest : public ::testing::Test {
 protected:
  TestBase b;
  void learn_numbered(int n) {
    static const char* words[] = {"КОШКА", "СОБАКА", "ЛОШАДЬ", "КОРОВА", "ВОРОНА",
                                  "ЛИСИЦА", "МЕДВЕДЬ", "ЗАЯЦ", "БАРСУК", "ВОЛК", "ОЛЕНЬ"};
    for (int i = 0; i < n; ++i) b.learn(std::string(words[i % 11]) + " ЖИВЕТ ЗДЕСЬ");
    b.begin_run();
  }
};

// The random step takes INT(s) mod INT(LASTNAC * 0.9) + 1: with ten sentences
// it only ever reaches 1..9, and the opening shows the sentence it took.
TEST_F(TurnTest, OpeningExcludesOneOfTheFirstNineTenths) {
  learn_numbered(10);
  for (long s = 0; s < 18; ++s) {
    b.clock().set_seconds_since_midnight(s);
    const Answer a = OTVETVORNA(b.c(), opening_request());
    EXPECT_EQ(a.form, Answer::Form::kLine);
    EXPECT_EQ(b.st().weights.FSENTR(s % 9 + 1), WeightTable::kExcluded);
    if (s == 0) {
      EXPECT_EQ(utf8(a.text), "VORNA: ПРИВЕТ! ПОБОЛТАЕМ? КОШКА ЖИВЕТ ЗДЕСЬ.");
    }
  }
  EXPECT_GE(b.st().weights.FSENTR(10), 0);
  EXPECT_EQ(b.st().NOMFR, 0);
  EXPECT_EQ(b.st().ISENT, 1);
  EXPECT_EQ(b.sentence_count(), 10);  // the opening phrase is never learned
}

TEST_F(TurnTest, SingleSentenceIsAlwaysTheRandomOne) {
  learn_numbered(1);
  b.clock().set_seconds_since_midnight(86399);
  const Answer a = OTVETVORNA(b.c(), opening_request());
  EXPECT_EQ(b.st().weights.FSENTR(1), WeightTable::kExcluded);
  EXPECT_TRUE(text::ends_with(utf8(a.text), "КОШКА ЖИВЕТ ЗДЕСЬ.")) << utf8(a.text);
}

TEST_F(TurnTest, UserTurnCountsRaisesTheFactorAndAnswers) {
  learn_numbered(5);
  b.settings().ISHSENT = 2;
  b.clock().set_seconds_since_midnight(0);  // excludes sentence 1
  const Answer a = OTVETVORNA(b.c(), cp("ГДЕ ЖИВЕТ СОБАКА?"));
  EXPECT_EQ(a.form, Answer::Form::kLine);
  EXPECT_EQ(utf8(a.text), "VORNA: СОБАКА ЖИВЕТ ЗДЕСЬ.");
  EXPECT_EQ(b.st().NOMFR, 1);
  EXPECT_EQ(b.st().ISENT, 3);
  EXPECT_EQ(b.st().SENTINMAL, cp("ГДЕ ЖИВЕТ СОБАКА?"));
  EXPECT_EQ(b.sentence_count(), 6);
  EXPECT_EQ(b.ui().wait_cursors, 1);
  EXPECT_EQ(b.ui().arrow_cursors, 1);
}

// What forgetting needs: the sentences the person taught in this run, and
// the one VORNA last answered with. Imported lines are not the person's.
TEST_F(TurnTest, RemembersWhatThePersonTaughtAndWhatWasAnswered) {
  learn_numbered(5);
  EXPECT_TRUE(b.st().taught.empty());
  b.clock().set_seconds_since_midnight(0);
  OTVETVORNA(b.c(), opening_request());
  EXPECT_GE(b.st().last_answer, 1);
  const Answer a = OTVETVORNA(b.c(), cp("ГДЕ ЖИВЕТ СОБАКА?"));
  EXPECT_EQ(b.st().taught, std::vector<long>{6});
  EXPECT_EQ(utf8(a.text), "VORNA: " + b.body_utf8(b.st().last_answer) + ".");
  OTVETVORNA(b.c(), cp("А ГДЕ ЖИВЕТ ЛИСИЦА?"));
  EXPECT_EQ(b.st().taught, (std::vector<long>{6, 7}));
}

TEST_F(TurnTest, EmptyBaseAnswersWithItsOwnLine) {
  b.clock().set_seconds_since_midnight(0);
  EXPECT_EQ(utf8(OTVETVORNA(b.c(), opening_request()).text),
            "VORNA: ПРИВЕТ! ПОБОЛТАЕМ? Я ПОКА НИЧЕГО НЕ ЗНАЮ. НАУЧИТЕ МЕНЯ!");
  for (int turn = 0; turn < 2; ++turn) {
    const Answer a = OTVETVORNA(b.c(), cp("КОШКА СПИТ НА ДИВАНЕ"));
    EXPECT_EQ(a.form, Answer::Form::kLine);
    EXPECT_EQ(a.text, empty_base_answer());
    EXPECT_EQ(utf8(a.text), "VORNA: Я пока ничего не знаю. Научите меня!");
  }
  EXPECT_EQ(b.sentence_count(), 1);  // learned all the same, once: the second is its twin
}

// Addressing a woman as a man: the runner-up of the search is shown instead,
// in the form the pane takes as is, and the turn adds no answer line of its own.
// The runner-up is the sentence the left-to-right scan for the greatest weight
// took last before the winner: here the phrase weights sentence 5 (ВОРОНА),
// and sentence 3 (ЛОШАДЬ), given a small weight beforehand, is the last one
// taken on the way to it (sentence 1 is out of play, 2 is passed by 3).
TEST_F(TurnTest, GenderVariantShowsTheRunnerUpOnce) {
  learn_numbered(5);
  b.st().POLCHEL = Gender::kFemale;
  b.st().weights.FSENTW(3, 1);
  b.clock().set_seconds_since_midnight(0);
  const Answer a = OTVETVORNA(b.c(), cp("ТЫ ПРИШЕЛ ПОСМОТРЕТЬ НА ВОРОНУ?"));
  ASSERT_EQ(a.form, Answer::Form::kWrapped);
  EXPECT_EQ((b.st().PIBLMAX - 1) * 4096L + b.st().PIMAX, 3);
  EXPECT_EQ(b.st().last_answer, 3);  // what the person saw is what may be forgotten
  EXPECT_NE(utf8(a.text).find(" Vorna: ЛОШАДЬ ЖИВЕТ ЗДЕСЬ"), std::string::npos) << utf8(a.text);
  EXPECT_EQ(utf8(a.text).find("ВОРОНА"), std::string::npos) << utf8(a.text);
  EXPECT_EQ(utf8(a.text).find("VORNA: "), std::string::npos);
  EXPECT_TRUE(text::begins_with(utf8(a.text), "\r\n Vorna: ")) << utf8(a.text);

  // With no runner-up known, the ordinary answer is shown.
  for (long s = 1; s <= b.st().LASTNAC; ++s) b.st().weights.FSENTW(s, WeightTable::kExcluded);
  b.st().PIBLMAX = b.st().PIMAX = 0;
  const Answer fallback = OTVETVORNA(b.c(), cp("ТЫ ПРИШЕЛ ПОСМОТРЕТЬ НА СОБАКУ?"));
  EXPECT_EQ(fallback.form, Answer::Form::kLine);
  EXPECT_EQ(utf8(fallback.text), "VORNA: КОШКА ЖИВЕТ ЗДЕСЬ.");
}

}  // namespace
}  // namespace vorna::engine_test
