// Forgetting from the menu, through the conversation as the person uses it;
// the text export read back by the text import.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/exchange_wiring.h"
#include "app/forgetting.h"
#include "app/sentence_listing.h"
#include "app/tests/fixture.h"
#include "base/knowledge_base.h"
#include "base/sentence_store.h"
#include "base/stored_sentences.h"
#include "text/codepage.h"

namespace vorna::app {
namespace {

using namespace vorna::app::testing;

bool has(const std::vector<std::string>& texts, std::string_view utf8_part) {
  for (const std::string& t : texts)
    if (text::cp1251_to_utf8(t).find(utf8_part) != std::string::npos) return true;
  return false;
}

std::vector<StoredSentence> stored(TestBase& base) {
  std::vector<StoredSentence> all;
  for_each_stored_sentence(base.env, base.path(), 1, [&](const StoredSentence& s) { all.push_back(s); });
  return all;
}

// The listing reads the base beside the conversation, as another copy would:
// the base is marked shared.
void share(TestBase& base) { base.set_const("INET", text::utf8_to_cp866("ДА")); }

class Forgetting : public ::testing::Test {
 protected:
  void SetUp() override {
    share(base);
    base.add_sentences({w("Собака живёт в будке у дома"), w("Кошка спит на тёплом диване")});
    s = std::make_unique<Session>(base);
    s->start();
    s->ui.default_answer = true;  // the spelling question: learn it
  }
  TestBase base;
  std::unique_ptr<Session> s;
};

TEST_F(Forgetting, TakesBackThePhrasesTaughtLastFirstThenHasNothingLeft) {
  s->conversation.menu(ui::MenuCommand::kForget);
  EXPECT_TRUE(has(s->ui.infos(), "забывать нечего")) << "nothing taught yet";

  s->ui.type(s->conversation, w("Первая фраза про зелёный луг"));
  s->ui.type(s->conversation, w("Вторая фраза про синее небо"));
  ASSERT_EQ(stored(base).size(), 4u);

  s->ui.answers = {false};  // the first question: keep it
  s->conversation.menu(ui::MenuCommand::kForget);
  ASSERT_FALSE(s->ui.questions().empty());
  EXPECT_TRUE(has({s->ui.questions().back()}, "«ВТОРАЯ ФРАЗА ПРО СИНЕЕ НЕБО»")) << text::cp1251_to_utf8(s->ui.questions().back());
  EXPECT_FALSE(stored(base)[3].forgotten);

  s->conversation.menu(ui::MenuCommand::kForget);  // asked again, Yes
  EXPECT_TRUE(stored(base)[3].forgotten);
  EXPECT_TRUE(has(s->ui.infos(), "VORNA забыла фразу «ВТОРАЯ ФРАЗА ПРО СИНЕЕ НЕБО»"));

  s->conversation.menu(ui::MenuCommand::kForget);  // the one before it
  EXPECT_TRUE(has({s->ui.questions().back()}, "ПЕРВАЯ ФРАЗА ПРО ЗЕЛ"));
  EXPECT_TRUE(stored(base)[2].forgotten);

  const auto infos_before = s->ui.infos().size();
  s->conversation.menu(ui::MenuCommand::kForget);
  ASSERT_EQ(s->ui.infos().size(), infos_before + 1);
  EXPECT_TRUE(has({s->ui.infos().back()}, "забывать нечего"));
  EXPECT_FALSE(stored(base)[0].forgotten);
  EXPECT_FALSE(stored(base)[1].forgotten);

  // The conversation goes on and never says what was forgotten.
  for (int i = 0; i < 4; ++i) s->ui.type(s->conversation, w("Расскажи мне ещё что-нибудь интересное"));
  const std::string pane = s->pane();
  EXPECT_EQ(pane.find("VORNA: ВТОРАЯ ФРАЗА"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("VORNA: ПЕРВАЯ ФРАЗА"), std::string::npos) << pane;
}

TEST_F(Forgetting, TheLastAnswerIsTakenOutOfUseOnce) {
  s->ui.type(s->conversation, w("Где сейчас спит кошка?"));
  const long answered = s->conversation.state().last_answer;
  ASSERT_GE(answered, 1);
  s->conversation.menu(ui::MenuCommand::kForgetAnswer);
  EXPECT_TRUE(has({s->ui.questions().back()}, "Забыть последний ответ VORNA"));
  EXPECT_TRUE(stored(base)[static_cast<std::size_t>(answered - 1)].forgotten);
  s->conversation.menu(ui::MenuCommand::kForgetAnswer);
  EXPECT_TRUE(has({s->ui.infos().back()}, "Забывать нечего"));
}

// A base whose SENT cannot be written: the person is told, naming the file,
// and the sentence stays.
TEST(ForgettingRefused, ASentenceFileThatCannotBeWrittenIsNamed) {
  TestBase base;
  share(base);
  base.add_sentences({w("Собака живет в будке у дома")});
  table::Workspace ws(base.env, base.path());
  ProgramState st;
  ui::ScriptedFrontEnd ui;
  Context c{ws, st, ui, base.env};
  OPENALL(c);
  st.last_answer = 1;
  st.sent_writable = false;
  ui.answers = {true};
  forget_answer(c);
  ASSERT_FALSE(ui.infos().empty());
  EXPECT_TRUE(has({ui.infos().back()}, "не забыта: файл " + (base.path() / "SENT").string() + " не записывается"))
      << text::cp1251_to_utf8(ui.infos().back());
  EXPECT_FALSE(stored(base)[0].forgotten);
}

// Everything the export writes comes back, line for line, through the text
// import into an empty base; what was forgotten is not written.
TEST(TextExport, TheTextImportReadsItBack) {
  TestBase from;
  const std::vector<std::string> lines = {"КОШКА СПИТ НА ТЕПЛОМ ДИВАНЕ", "ГДЕ ЖИВЕТ БОЛЬШАЯ СОБАКА?",
                                          "ЗАБЫТАЯ ФРАЗА О ПОГОДЕ", "МЫ ГУЛЯЛИ ВЧЕРА В ПАРКЕ...",
                                          "А/Б ДВЕ ЧАСТИ ОДНОЙ ФРАЗЫ"};
  std::vector<std::string> window;
  for (const auto& l : lines) window.push_back(w(l));
  from.add_sentences(window);
  {
    table::Workspace ws(from.env, from.path());
    ProgramState st;
    ui::ScriptedFrontEnd ui;
    Context c{ws, st, ui, from.env};
    OPENALL(c);
    ASSERT_EQ(forget_sentence(c, 3), ForgetResult::kForgotten);
  }
  const auto file = from.path() / "export.txt";
  std::ostringstream out, err;
  ASSERT_EQ(export_text(from.env, from.path(), file, out, err), 0) << err.str();
  EXPECT_NE(out.str().find(file.string()), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("записано фраз: 4; забытые (1) пропущены"), std::string::npos) << out.str();

  // A second export refuses the file it would overwrite, naming it.
  const std::string written = [&] {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
  }();
  std::ostringstream out2, err2;
  EXPECT_EQ(export_text(from.env, from.path(), file, out2, err2), 1);
  EXPECT_NE(err2.str().find(file.string() + ": файл уже есть"), std::string::npos) << err2.str();
  std::ostringstream out3, err3;
  EXPECT_EQ(export_text(from.env, from.path(), from.path() / "no-folder" / "x.txt", out3, err3), 1);
  EXPECT_NE(err3.str().find("no-folder/x.txt не записан: папки " + (from.path() / "no-folder").string() + " нет."),
            std::string::npos)
      << err3.str();
  EXPECT_FALSE(std::filesystem::exists(from.path() / "no-folder"));

  TestBase to;
  std::filesystem::copy_file(file, to.path() / "FRAZ.TXT");
  ConversationOptions options;
  options.exchange = exchange_commands(options.lines);
  {
    Session s(to, options);
    s.start();
    s.ui.default_answer = true;
    s.conversation.menu(ui::MenuCommand::kImportText);
  }
  std::vector<std::string> back, expected;
  for (const StoredSentence& s : stored(to)) back.push_back(text::cp1251_to_utf8(s.text));
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (i != 2) expected.push_back(lines[i]);
  EXPECT_EQ(back, expected) << written;
}

// Bases written by earlier versions hold a typed Ё as the Latin E: the listing
// and the text export show it as the Cyrillic Е inside a Russian word, and
// leave a Latin word's E alone.
TEST(Listing, TheLatinEOfOldBasesReadsAsCyrillicInsideRussianWords) {
  TestBase base;
  base.add_sentences({w("ДАЛ") + "E" + w("КИХ ЗВ") + "E" + w("ЗД И ") + "E" + w("ЛКА, HELLO, E-MAIL И ") + "E"});
  std::ostringstream out, err;
  ASSERT_EQ(list_sentences(base.env, base.path(), 1, out, err), 0) << err.str();
  EXPECT_EQ(out.str(), "1\tДАЛЕКИХ ЗВЕЗД И ЕЛКА, HELLO, E-MAIL И E\n");
  const auto file = base.path() / "export.txt";
  ASSERT_EQ(export_text(base.env, base.path(), file, out, err), 0) << err.str();
  std::ifstream in(file, std::ios::binary);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "ДАЛЕКИХ ЗВЕЗД И ЕЛКА, HELLO, E-MAIL И E");
}

}  // namespace
}  // namespace vorna::app
