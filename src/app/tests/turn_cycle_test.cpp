// The turn cycle through the scripted front end, on fresh bases.
#include <gtest/gtest.h>

#include <fstream>

#include "app/exchange_wiring.h"
#include "app/tests/fixture.h"
#include <algorithm>
#include <fstream>

#include "app/turn_cycle.h"
#include "base/sentence_store.h"
#include "engine/engine.h"
#include "app/welcome_texts.h"
#include "text/codepage.h"

namespace vorna::app::testing {
namespace {

using Box = ui::ScriptedFrontEnd::BoxKind;

TEST(Turn, BlankInputIsRefusedAndChangesNothing) {
  TestBase base;
  Session s(base);
  s.start();
  for (const char* blank : {"", "   ", " \t "}) {
    const std::string before = s.ui.transcript;
    s.ui.boxes.clear();
    s.ui.status_history.clear();
    s.ui.type(s.conversation, blank);
    ASSERT_EQ(s.ui.boxes.size(), 1u) << '"' << blank << '"';
    EXPECT_EQ(s.ui.boxes[0].kind, Box::kInfo);
    EXPECT_EQ(s.ui.boxes[0].text, w("ВЫ НИЧЕГО НЕ СКАЗАЛИ!"));
    EXPECT_EQ(s.ui.transcript, before);
    EXPECT_EQ(s.ui.input.text(), blank);
    EXPECT_TRUE(s.ui.status_history.empty());
  }
  EXPECT_EQ(s.conversation.state().NOMFR, 0);
}

// The pane shows the phrase exactly as typed; the analysis (and the body it
// learns) gets CONVRB's form: Ё/ё as the Cyrillic Е, single spaces, upper case.
TEST(Turn, PhraseIsShownAsTypedAndAnalysedInStorageForm) {
  const struct {
    const char* typed;
    const char* analysed;
  } cases[] = {
      {"Ёлка и ёжик растут в лесу", "ЕЛКА И ЕЖИК РАСТУТ В ЛЕСУ"},
      {"Привет,    Ворна,  как   дела?", "ПРИВЕТ, ВОРНА, КАК ДЕЛА?"},
      {"hello, Vorna, how are you", "HELLO, VORNA, HOW ARE YOU"},
  };
  for (const auto& c : cases) {
    TestBase base;
    Session s(base);
    s.start();
    s.ui.type(s.conversation, w(c.typed));
    EXPECT_NE(s.pane().find(std::string("\n") + c.typed + "\nVORNA: "), std::string::npos) << s.pane();
    EXPECT_EQ(s.conversation.state().SENTINMAL, text::utf8_to_cp866(c.analysed));
    EXPECT_EQ(s.ui.input.text(), "");
    EXPECT_EQ(s.conversation.state().NOMFR, 1);
  }
}

TEST(Turn, EmptyBaseStillGreetsAndAnswers) {
  TestBase base;
  Session s(base);
  s.start();
  const std::string welcome = STRONAC("5.3");
  ASSERT_EQ(s.ui.transcript.substr(0, welcome.size()), welcome);
  EXPECT_EQ(s.ui.transcript.substr(welcome.size(), 7), "VORNA: ");

  s.ui.type(s.conversation, w("Меня зовут Петр, я люблю книги"));
  EXPECT_EQ(last_line(s.pane()), "VORNA: Я пока ничего не знаю. Научите меня!");
  EXPECT_EQ(s.ui.status, w("Введите свою мысль, пожалуйста."));
  EXPECT_EQ(s.ui.focus, ui::ScriptedFrontEnd::Focus::kInput);
  EXPECT_FALSE(s.ui.wait_cursor);
  // The status went through "please wait" while the answer was computed.
  ASSERT_GE(s.ui.status_history.size(), 2u);
  EXPECT_EQ(s.ui.status_history[s.ui.status_history.size() - 2], w("Подождите пожалуйста!"));
}

TEST(Turn, AnswerQuotesAreShownAsApostrophes) {
  TestBase base;
  base.add_sentences({w("Он сказал \"да\" и ушел.")});
  Session s(base);
  s.start();
  // The opening answer is shown as the engine gives it, quotes and all.
  EXPECT_NE(s.pane().find("ОН СКАЗАЛ \"ДА\" И УШЕЛ."), std::string::npos) << s.pane();

  s.ui.type(s.conversation, w("Что он сказал тебе вчера"));
  EXPECT_EQ(last_line(s.pane()), "VORNA: ОН СКАЗАЛ 'ДА' И УШЕЛ.");
  EXPECT_EQ(s.conversation.state().OTVETD, w("VORNA: ОН СКАЗАЛ 'ДА' И УШЕЛ."));
}

TEST(Turn, NoToTheSpellingQuestionLeavesThePhraseForCorrection) {
  TestBase base;
  Session s(base);
  s.start();
  s.ui.default_answer = false;
  const std::string before = s.ui.transcript;
  const std::string status = s.ui.status;
  s.ui.type(s.conversation, w("Кракозябра бегает по крыше"));
  ASSERT_EQ(s.ui.boxes_of(Box::kQuestion).size(), 1u);
  EXPECT_EQ(s.ui.transcript, before);
  EXPECT_EQ(s.ui.input.text(), w("Кракозябра бегает по крыше"));
  EXPECT_EQ(s.ui.status, status);
  EXPECT_EQ(s.conversation.state().NOMFR, 0);

  // Yes the second time: the same phrase goes through.
  s.ui.default_answer = true;
  s.ui.type(s.conversation, s.ui.input.text());
  EXPECT_EQ(s.conversation.state().NOMFR, 1);
  EXPECT_EQ(s.ui.input.text(), "");
}

// The check must survive the program's own phrases: the opening answer and
// every answer are analysed as outgoing text, which must not leave the
// program state saying "outgoing" for the user's next phrase.
TEST(Turn, SpellingQuestionIsAskedOnEveryTurnAfterTheOpeningAnswer) {
  TestBase base;
  base.add_sentences({w("Зимой в лесу очень холодно и тихо."), w("Летом на речке весело купаться.")});
  Session s(base);
  s.start();
  ASSERT_NE(s.pane().find("VORNA: "), std::string::npos);

  const struct {
    const char* typed;
    bool asked;   // a question about unknown stems is expected
    bool answer;  // the user's answer to it
  } turns[] = {
      {"Йцукенгшщз фывапролдж", true, true},    // second analysis of the run
      {"Йцукенгшщз фывапролдж", false, true},   // learned: its stems are known now
      {"Кракозябра бегает по крыше", true, false},
      {"Кракозябра бегает по крыше", true, true},
      {"Абырвалг главрыба ещё раз", true, true},
  };
  long answered = 0;
  for (const auto& t : turns) {
    s.ui.boxes.clear();
    s.ui.answers = {t.answer};
    const std::string before = s.ui.transcript;
    s.ui.type(s.conversation, w(t.typed));
    EXPECT_EQ(s.ui.boxes_of(Box::kQuestion).size(), t.asked ? 1u : 0u) << t.typed;
    if (t.asked && !t.answer) {
      // "No" keeps the phrase out: nothing shown, nothing answered, nothing learned.
      EXPECT_EQ(s.ui.transcript, before);
      EXPECT_EQ(s.ui.input.text(), w(t.typed));
    } else {
      ++answered;
    }
    EXPECT_EQ(s.conversation.state().NOMFR, answered) << t.typed;
  }
}

// At the ceiling of sentence numbers the conversation says so once and goes
// on answering; nothing is stored past it.
TEST(Turn, AFullBaseIsSaidOnceAndTheConversationGoesOn) {
  TestBase base;
  base.add_blank_sentences(kSentenceCeiling - 2);
  base.add_sentences({w("Зимой в лесу очень холодно и тихо.")});
  {
    Session s(base);
    s.start();
    for (const char* p : {"Эта фраза станет последней в базе", "А эта фраза уже не поместится",
                          "И эта тоже не поместится никак"}) {
      s.ui.type(s.conversation, w(p));
      EXPECT_EQ(last_line(s.pane()).substr(0, 7), "VORNA: ") << p;
    }
    EXPECT_EQ(s.conversation.state().NOMFR, 3);
    const auto infos = s.ui.infos();
    EXPECT_EQ(std::count(infos.begin(), infos.end(), base_full_message()), 1);
  }
  table::Workspace ws(base.env, base.path());
  ws.open_table("NSENT.DIA");
  EXPECT_EQ(ws.reccount(), static_cast<std::uint32_t>(kSentenceCeiling));
}

// The stop list, the team's and the user's STOPLIST.TXT: a phrase holding a
// stopped word is answered but not learned, and a stored sentence holding one
// is never said, not even when it weighs the most.
TEST(Turn, StopListKeepsBadWordsOutOfWhatIsLearnedAndSaid) {
  TestBase base;
  base.add_sentences({w("Зимой в лесу очень холодно и тихо."), w("Летом на речке весело купаться."),
                      w("Осенью идут дожди и дует ветер."), w("Ну ты и мудак, приятель!")});
  {
    std::ofstream(base.path() / "STOPLIST.TXT") << "# свои слова\nредиск\n";
  }
  {
    Session s(base);
    s.start();
    EXPECT_EQ(s.pane().find("МУДАК"), std::string::npos) << s.pane();
    const std::string stop = stop_word_message();
    for (const char* p : {"Ты просто мудак, вот что я скажу", "Ты редиска, Ворна, вот ты кто такая",
                          "Какой заебательский сегодня день", "Хорошая погода бывает весной"}) {
      s.ui.boxes.clear();
      s.ui.type(s.conversation, w(p));
      const auto infos = s.ui.infos();
      const bool told = std::count(infos.begin(), infos.end(), stop) == 1;
      EXPECT_EQ(told, std::string(p).find("Хорошая") == std::string::npos) << p;
      EXPECT_EQ(last_line(s.pane()).find("МУДАК"), std::string::npos) << s.pane();
    }
    EXPECT_EQ(s.conversation.state().NOMFR, 4);
  }
  table::Workspace ws(base.env, base.path());
  ws.open_table("NSENT.DIA");
  EXPECT_EQ(ws.reccount(), 5u) << "only the last phrase is learned";
}

TEST(Turn, LongPhraseIsWrappedInThePane) {
  TestBase base;
  Session s(base);
  s.start();
  std::string phrase;
  while (phrase.size() + 9 <= 255) phrase += "проверка ";
  phrase.resize(255, 'a');
  s.ui.type(s.conversation, phrase);
  const std::string pane = text::cp1251_to_utf8(s.ui.transcript.substr(STRONAC("5.3").size()));
  std::size_t start = 0, lines = 0;
  while (start <= pane.size()) {
    std::size_t end = pane.find("\r\n", start);
    if (end == std::string::npos) end = pane.size();
    EXPECT_LE(text::utf8_to_cp1251(pane.substr(start, end - start)).size(), 81u);
    ++lines;
    start = end + 2;
  }
  EXPECT_GE(lines, 4u);
}

TEST(DeferredStart, MissingIndexIsRebuiltOnTheFirstTick) {
  TestBase base;
  base.remove("REFW.NTX");
  Session s(base);
  s.start();
  EXPECT_FALSE(s.conversation.state().IESTIND);
  EXPECT_EQ(s.ui.transcript, STRONAC("5.3"));

  s.conversation.tick();
  EXPECT_TRUE(base.has("REFW.NTX"));
  EXPECT_TRUE(s.conversation.state().IESTIND);
  // The opening answer follows the welcome text directly.
  const std::string welcome = STRONAC("5.3");
  EXPECT_EQ(s.ui.transcript.substr(welcome.size(), 7), "VORNA: ");
  ASSERT_EQ(s.ui.status_history.size(), 2u);
  EXPECT_EQ(s.ui.status_history[0], w("Идет восстановление индексных файлов. Подождите, пожалуйста."));
  EXPECT_EQ(s.ui.status_history[1], w("Введите свою мысль, пожалуйста."));
  EXPECT_FALSE(s.ui.wait_cursor);

  const std::string after_first = s.ui.transcript;
  s.conversation.tick();
  EXPECT_EQ(s.ui.transcript, after_first);
  EXPECT_EQ(s.ui.status_history.size(), 2u);

  s.ui.type(s.conversation, w("Теперь можно и поговорить"));
  EXPECT_EQ(last_line(s.pane()), "VORNA: Я пока ничего не знаю. Научите меня!");
}

// The window's timer keeps ticking while a box is open; such a tick must not
// start the rebuild in the middle of another event.
TEST(DeferredStart, TickWhileABoxIsOpenDoesNothing) {
  TestBase base;
  base.remove("OMONW.NTX");
  Session s(base);
  s.start();
  int ticks = 0;
  s.ui.during_modal = [&] {
    ++ticks;
    s.conversation.tick();
  };
  s.conversation.menu(ui::MenuCommand::kPurpose);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(s.conversation.state().IESTIND);
  EXPECT_FALSE(base.has("OMONW.NTX"));
  EXPECT_EQ(s.ui.transcript, STRONAC("5.3"));

  s.ui.during_modal = nullptr;
  s.conversation.tick();
  EXPECT_TRUE(base.has("OMONW.NTX"));
}

TEST(Menu, AboutBoxesAndUnwiredExchangeCommands) {
  TestBase base;
  Session s(base);
  s.start();
  const std::string pane = s.ui.transcript;
  s.conversation.menu(ui::MenuCommand::kPurpose);
  s.conversation.menu(ui::MenuCommand::kAuthor);
  s.conversation.menu(ui::MenuCommand::kThanks);
  s.conversation.menu(ui::MenuCommand::kExportBase);
  ASSERT_EQ(s.ui.boxes.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.ui.boxes[i].kind, Box::kPlain);
  EXPECT_EQ(s.ui.boxes[0].text,
            w("  Программа VORNA ведет диалог с человеком на любую тему,\r\n"
              "пытаясь имитировать искусственный интеллект. Посоревнуйтесь!"));
  EXPECT_EQ(s.ui.boxes[1].text.substr(0, 11), "VORNA 5.3\r\n");
  EXPECT_EQ(s.ui.boxes[3].kind, Box::kInfo);
  EXPECT_EQ(s.ui.transcript, pane);
  EXPECT_FALSE(s.conversation.finished());
}

// An import grows the base and the run starts again on it, as a fresh start
// would, in the same pane; an export leaves the conversation going on.
TEST(Menu, ImportStartsTheConversationAgainAndExportGoesOn) {
  TestBase base;
  {
    std::ofstream fraz(base.path() / "FRAZ.TXT", std::ios::binary);
    fraz << w("Импортированная фраза о звёздах и планетах\r\n");
  }
  ConversationOptions options;
  options.exchange = exchange_commands(options.lines);
  Session s(base, options);
  s.start();
  s.ui.type(s.conversation, w("Первая фраза до импорта текста"));
  ASSERT_EQ(s.conversation.state().NOMFR, 1);

  s.ui.default_answer = true;
  s.conversation.menu(ui::MenuCommand::kImportText);
  EXPECT_FALSE(s.conversation.finished());
  const std::string pane = s.pane();
  const std::size_t notice = pane.find("ИМПОРТ ЗАКОНЧЕН. РАЗГОВОР НАЧИНАЕТСЯ ЗАНОВО НА ПОПОЛНЕННОЙ БАЗЕ.\n"
                                       "ДИАЛОГ ЧЕЛОВЕКА С ПРОГРАММОЙ VORNA V5.3\n");
  ASSERT_NE(notice, std::string::npos) << pane;
  EXPECT_NE(pane.find("\nVORNA: ", notice), std::string::npos) << "a new opening answer";
  EXPECT_EQ(s.conversation.state().NOMFR, 0) << "the program state starts afresh";
  EXPECT_EQ(s.conversation.state().LASTNAC, 2) << "the weight table holds the imported sentence";
  EXPECT_EQ(s.ui.focus, ui::ScriptedFrontEnd::Focus::kInput);

  s.ui.type(s.conversation, w("Вторая фраза уже после импорта"));
  EXPECT_EQ(s.conversation.state().NOMFR, 1);
  const std::string before_export = s.pane();
  s.conversation.menu(ui::MenuCommand::kExportBase);
  EXPECT_FALSE(s.conversation.finished());
  EXPECT_TRUE(base.has("SENDME.ZIP"));
  EXPECT_EQ(s.pane(), before_export) << "an export does not start the conversation again";
  s.ui.type(s.conversation, w("Третья фраза после экспорта базы"));
  EXPECT_EQ(s.conversation.state().NOMFR, 2);
  s.conversation.close();
  EXPECT_TRUE(s.conversation.finished());
}

}  // namespace
}  // namespace vorna::app::testing
