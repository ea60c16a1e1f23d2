// No sentence stored twice: a phrase whose prepared text already stands in
// the base is not stored again, whichever way it is learned, and whichever
// copy of the program stored the first one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/schema.h"
#include "base/sentence_store.h"
#include "engine/engine.h"
#include "exchange/exchange.h"
#include "exchange/tests/exchange_fixture.h"
#include "text/codepage.h"
#include "text/window_text.h"

namespace vorna::exchange_test {
namespace {

using text::operator""_866;

enum class Way { kConversation, kTextImport, kBaseImport };

const char* name_of(Way w) {
  switch (w) {
    case Way::kConversation: return "conversation";
    case Way::kTextImport: return "text import";
    case Way::kBaseImport: return "base import";
  }
  return "";
}

// Learns one phrase (UTF-8) the way `way` learns it: a conversation takes the
// phrase as typed; the text import takes a line of FRAZ.TXT; the base import
// a sentence of another copy's export, trimmed and without its final ".".
AnalysisState learn(Context& c, Way way, const std::string& utf8) {
  const std::string window = text::utf8_to_cp1251(utf8);
  AnalysisState a;
  switch (way) {
    case Way::kConversation: {
      c.st.IDIAL = DialogueMode::kConversation;
      const std::string typed = text::typed_phrase(window);
      c.st.SENTINMAL = typed;
      DIFSENT(c, text::trim(typed), Direction::kIncoming, &a);
      break;
    }
    case Way::kTextImport: {
      TextImportMode mode(c.st);
      learn_text_line(c, window, &a);
      break;
    }
    case Way::kBaseImport: {
      c.st.IDIAL = DialogueMode::kBaseImport;
      std::string shown(text::trim(window));
      if (text::ends_with(shown, ".") && !text::ends_with(shown, "...")) shown.pop_back();
      c.st.SENTINMAL = text::typed_phrase(shown);
      DIFSENT(c, c.st.SENTINMAL, Direction::kIncoming, &a);
      break;
    }
  }
  c.st.IDIAL = DialogueMode::kConversation;
  return a;
}

TEST(Twins, APhraseAlreadyInTheBaseIsNotStoredAgainInAnyWayOfLearning) {
  struct Case {
    const char* what;
    const char* first;
    const char* second;
    bool twin;
  } cases[] = {
      {"exact", "Кошка спит на тёплом окне.", "Кошка спит на тёплом окне.", true},
      {"other case", "Кошка спит на тёплом окне", "кОШКА СПИТ НА ТЁПЛОМ ОКНЕ", true},
      {"extra blanks", "Кошка спит на тёплом окне", "  Кошка   спит на  тёплом окне   ", true},
      {"final dot", "Кошка спит на тёплом окне.", "Кошка спит на тёплом окне", true},
      {"\"...\" kept", "Кошка спит на тёплом окне...", "Кошка спит на тёплом окне", false},
      {"another question", "Кошка спит на тёплом окне?", "Кошка спит на тёплом окне!", false},
      {"another word", "Кошка спит на тёплом окне", "Кошка спит на холодном окне", false},
  };
  const Way ways[] = {Way::kConversation, Way::kTextImport, Way::kBaseImport};
  for (const Way first_way : ways) {
    for (const Way second_way : ways) {
      for (const Case& k : cases) {
        SCOPED_TRACE(std::string(name_of(first_way)) + " then " + name_of(second_way) + ": " + k.what);
        TestBase base;
        ASSERT_GT(learn(base.c(), first_way, k.first).LASTSENT, 0);
        const AnalysisState second = learn(base.c(), second_way, k.second);
        EXPECT_EQ(second.LASTSENT > 0, !k.twin);
        EXPECT_EQ(second.refusal == AnalysisState::Refusal::kTwin, k.twin);
        EXPECT_EQ(base.sentence_count(), k.twin ? 1 : 2);
      }
    }
  }
}

// The twin's words still weigh as a learned phrase's do: the weights after
// a twin equal those after the same words learned anew (a comma more, which
// parts no word differently, makes the phrase a new one).
TEST(Twins, ATwinWeighsTheStoredSentencesAsALearnedPhraseDoes) {
  std::vector<long long> weights[2];
  for (const bool twin : {false, true}) {
    TestBase base;
    base.learn({"Собака бежит по лесу за зайцем", "Заяц убегает от собаки в лес", "Лес шумит под ветром",
                "Моя собака бежит за зайцем в лес"});
    Context& c = base.open();
    const AnalysisState a =
        learn(c, Way::kConversation, twin ? "Моя собака бежит за зайцем в лес" : "Моя собака, бежит за зайцем в лес");
    EXPECT_EQ(a.refusal == AnalysisState::Refusal::kTwin, twin);
    EXPECT_EQ(base.sentence_count(), twin ? 4 : 5);
    for (long n = 1; n <= 4; ++n) weights[twin].push_back(c.st.weights.FSENTR(n));
  }
  EXPECT_EQ(weights[1], weights[0]);
  EXPECT_GT(weights[0][0], 0);
}

// Two copies on one shared base: what one stores, the other does not store
// again, even when it read the base's sentences before the first one stored it.
TEST(Twins, TwoCopiesSharingABaseNeverStoreOneSentenceTwice) {
  TestBase a;
  // Shared, and marked in use as start-up marks it: neither copy holds SAMOOB.
  write_const_settings(a.c().ws, {{"INET", "ДА"_866}, {"IZANJAT", "Д"_866}});
  a.open();
  a.learn({"Фраза, которую знают обе копии"});
  TestBase b(a.folder());
  // Copy b reads the base's texts now, before copy a stores anything more.
  EXPECT_EQ(learn(b.c(), Way::kTextImport, "Фраза, которую знают обе копии").refusal,
            AnalysisState::Refusal::kTwin);

  EXPECT_GT(learn(a.c(), Way::kConversation, "Сегодня копия А узнала новую фразу").LASTSENT, 0);
  const AnalysisState again = learn(b.c(), Way::kConversation, "Сегодня копия А узнала новую фразу.");
  EXPECT_EQ(again.refusal, AnalysisState::Refusal::kTwin);
  EXPECT_EQ(again.LASTSENT, 0);

  const long from_b = learn(b.c(), Way::kBaseImport, "Копия Б тоже кое-что знает").LASTSENT;
  EXPECT_GT(from_b, 0);
  EXPECT_EQ(learn(a.c(), Way::kTextImport, "КОПИЯ Б ТОЖЕ КОЕ-ЧТО ЗНАЕТ.").refusal, AnalysisState::Refusal::kTwin);
  EXPECT_EQ(a.sentence_count(), 3);
  b.close();
  a.expect_consistent();
}

// A forgotten sentence holds no text: it may be learned again.
TEST(Twins, AForgottenSentenceMayBeLearnedAgain) {
  TestBase base;
  base.learn({"Эту фразу VORNA забудет"});
  Context& c = base.c();
  ASSERT_EQ(learn(c, Way::kConversation, "Эту фразу VORNA забудет").refusal, AnalysisState::Refusal::kTwin);
  ASSERT_EQ(forget_sentence(c, 1), ForgetResult::kForgotten);
  EXPECT_EQ(learn(c, Way::kConversation, "Эту фразу VORNA забудет").LASTSENT, 2);
  // And in a later run, which reads the texts afresh.
  base.open();
  EXPECT_EQ(learn(base.c(), Way::kTextImport, "Эту фразу VORNA забудет").refusal, AnalysisState::Refusal::kTwin);
}

// The imports count the twins they passed over in their closing messages.
TEST(Twins, TheImportsCountTheTwinsTheyPassOver) {
  TestBase base;
  base.learn({"Первая фраза уже в базе", "Вторая фраза уже в базе"});
  base.write_file("FRAZ.TXT", text::utf8_to_cp1251("Первая фраза уже в базе.\r\nНовая фраза из файла\r\n"
                                                   "вторая  фраза уже в базе\r\nНовая фраза из файла\r\n"));
  base.ui().chosen_files.push_back(base.file("FRAZ.TXT"));
  ASSERT_EQ(OBEDT(base.c()), ExchangeOutcome::EndProgram);
  std::vector<std::string> infos;
  for (const auto& i : base.ui().infos) infos.push_back(u8_of_1251(i));
  ASSERT_GE(infos.size(), 2u);
  EXPECT_NE(infos[infos.size() - 2].find("уже есть в базе"), std::string::npos);
  EXPECT_NE(infos[infos.size() - 2].find(": 3."), std::string::npos) << infos[infos.size() - 2];
  base.open();
  EXPECT_EQ(base.sentence_count(), 3);
}

}  // namespace
}  // namespace vorna::exchange_test
