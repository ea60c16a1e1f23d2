// The goodbye (KONDIAL) on a base opened by start-up, with the clock fixed so
// every draw is known.
#include <gtest/gtest.h>

#include <sstream>

#include "app/goodbye.h"
#include "app/start_up.h"
#include "app/tests/fixture.h"
#include "app/welcome_texts.h"
#include "table/workspace.h"
#include "text/codepage.h"

namespace vorna::app::testing {
namespace {

using Box = ui::ScriptedFrontEnd::BoxKind;

// Start-up and the goodbye run as free routines here, so the test can set the
// length of the conversation directly.
struct Farewell {
  explicit Farewell(TestBase& base) : base(base), ws(base.env, base.path()), c{ws, st, ui, base.env} {
    ui.default_answer = true;
    ui.transcript = start_up(c);
  }
  // Lines of the pane that the goodbye added, UTF-8.
  std::vector<std::string> run(long phrases, long seconds, const PersonalLines& lines_shown = {}) {
    st.NOMFR = phrases;
    st.ISENT = 1 + phrases;  // ISHSENT 1 per phrase answered
    base.env.set_seconds_since_midnight(seconds);
    const std::size_t from = ui.transcript.size();
    KONDIAL(c, lines_shown);
    std::vector<std::string> lines;
    std::istringstream added(text::cp1251_to_utf8(ui.transcript.substr(from)));
    for (std::string line; std::getline(added, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }

  TestBase& base;
  table::Workspace ws;
  ProgramState st;
  ui::ScriptedFrontEnd ui;
  Context c;
};

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Seconds are chosen so that each table's draw is a short line: the long
// table has 7 lines, the short 8, the reproaches 5, the farewells 2.
TEST(Goodbye, ThankYouMatchesTheLengthOfTheConversation) {
  const struct {
    long phrases;
    long seconds;
    const char* first_line;
  } cases[] = {
      {0, 12, "VORNA: до свидания, что-то Вы сегодня бука!"},
      {1, 8, "VORNA: Спасибо за беседу. Прощайте навсегда!"},
      {10, 8 + 3600, "VORNA: Спасибо за беседу. Прощайте навсегда!"},
      {11, 7, "VORNA: Спасибо за то, что уделили столько времени. Другая фраза."},
      {11, 14, "VORNA: Спасибо за то, что уделили столько времени. Прощайте навсегда!"},
  };
  for (const auto& k : cases) {
    TestBase base;
    base.add_farewells({w("   Прощайте навсегда!   "), w("Другая фраза.")});
    Farewell f(base);
    const auto lines = f.run(k.phrases, k.seconds);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], k.first_line) << k.phrases << " phrases at " << k.seconds;
  }
}

TEST(Goodbye, FullSequenceAndTheBaseLeftUnchanged) {
  TestBase base;
  Farewell f(base);
  PersonalLines p;
  p.web_page = "https://vorna.example.net";
  p.e_mail = "keeper@example.net";
  const auto lines = f.run(3, 8, p);
  const std::vector<std::string> expected = {
      "VORNA: Спасибо за беседу. ",  // an empty farewell table adds nothing
      "Моя страничка в INTERNET: https://vorna.example.net",
      "Мой E-mail: keeper@example.net",
      std::string(p.author_line),
      "14/12/05 г.",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(f.ui.status, w("До свидания!"));
  ASSERT_EQ(f.ui.boxes.size(), 1u);
  EXPECT_EQ(f.ui.boxes[0].kind, Box::kPlain);
  EXPECT_EQ(f.ui.boxes[0].text, w("Спасибо! Спасибо! Спасибо!"));
  EXPECT_EQ(f.ws.alias(), "");
  EXPECT_EQ(f.st.IFSENT, -1);

  // The in-use mark stays set; nothing else of CONST moved.
  table::Workspace check(base.env, base.path());
  check.open_table("CONST.DIA");
  EXPECT_EQ(check.str("IZANJAT"), text::utf8_to_cp866("Д"));
  EXPECT_EQ(check.num("KOLSENT1"), 0);
}

// The "Автор" box names the contacts that are set, and no others.
TEST(About, AuthorBoxNamesOnlyTheContactsSet) {
  PersonalLines both;
  both.e_mail = "keeper@example.net";
  both.web_page = "https://vorna.example.net";
  PersonalLines page_only;
  page_only.web_page = "https://vorna.example.net";
  const struct {
    PersonalLines lines;
    std::string box;
  } cases[] = {
      {PersonalLines{}, "VORNA 5.3\r\nРазработчики: команда VORNA.\r\nНаписано в 2026 году."},
      {both, "VORNA 5.3\r\nРазработчики: команда VORNA.\r\nE-mail: keeper@example.net\r\n"
             "Страничка: https://vorna.example.net\r\nНаписано в 2026 году."},
      {page_only, "VORNA 5.3\r\nРазработчики: команда VORNA.\r\nСтраничка: https://vorna.example.net\r\n"
                  "Написано в 2026 году."},
  };
  for (const auto& c : cases) EXPECT_EQ(text::cp1251_to_utf8(about_texts("5.3", c.lines).OPROG), c.box);
}

// No contact set (the build names none): no line names an address, and the
// export reminder says to give the archive to whoever keeps the shared base.
TEST(Goodbye, WithoutContactsNoAddressLines) {
  TestBase base;
  Farewell f(base);
  const auto lines = f.run(3, 8);
  EXPECT_EQ(lines, (std::vector<std::string>{"VORNA: Спасибо за беседу. ", std::string(PersonalLines{}.author_line),
                                             "14/12/05 г."}));
}

TEST(Goodbye, ExportReminderAfterMoreThan300NewSentences) {
  PersonalLines with_mail;
  with_mail.e_mail = "keeper@example.net";
  const struct {
    PersonalLines lines;
    std::string reminder;
  } cases[] = {
      {with_mail, "Не забудьте нажать F11 и выслать на мой E-mail файл SENDME.ZIP!"},
      {PersonalLines{}, "Не забудьте нажать F11 и передать файл SENDME.ZIP тому, кто ведет общую базу!"},
  };
  for (const auto& c : cases) {
    for (const long count : {305L, 306L}) {
      TestBase base;
      base.set_const("KOLSENT1", 5L);
      base.add_blank_sentences(count);
      // The farewell table is opened before the sentence count is read.
      base.add_farewells({w("До встречи!")});
      Farewell f(base);
      const auto lines = f.run(2, 8, c.lines);
      EXPECT_EQ(contains(lines, c.reminder), count == 306) << count << " sentences";
      EXPECT_EQ(lines[0], "VORNA: Спасибо за беседу. До встречи!");
    }
  }
}

TEST(Goodbye, FarewellTableMissingOrHeldByAnotherCopy) {
  {
    TestBase base;
    base.remove("KONDIAL.DIA");
    Farewell f(base);
    const auto lines = f.run(2, 8);
    EXPECT_EQ(lines.front(), "VORNA: Спасибо за беседу. ");
    EXPECT_EQ(lines.back(), "14/12/05 г.");
  }
  {
    TestBase base;
    base.add_farewells({w("До встречи!")});
    table::Workspace other(base.env, base.path());
    other.set_exclusive(true);
    other.open_table("KONDIAL.DIA");
    Farewell f(base);
    f.ui.default_answer = false;  // give up waiting
    const auto lines = f.run(2, 8);
    EXPECT_EQ(lines.front(), "VORNA: Спасибо за беседу. ");
    const auto questions = f.ui.boxes_of(Box::kQuestion);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].text.find("KONDIAL.DIA"), std::string::npos);
    EXPECT_EQ(f.ui.boxes_of(Box::kPlain).size(), 1u);
  }
}

TEST(Goodbye, LongFarewellIsCutWithHyphens) {
  TestBase base;
  base.add_farewells({w("Приходите завтра снова, и мы обязательно продолжим нашу замечательную "
                        "интереснейшую беседу обо всём на свете")});
  Farewell f(base);
  const auto lines = f.run(2, 8);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("VORNA: Спасибо за беседу. Приходите", 0), 0u);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_LE(text::utf8_to_cp1251(lines[i]).size(), 79u);
  // The farewell ends on its last word in the second line.
  EXPECT_NE(lines[1].find("на свете"), std::string::npos);
}

}  // namespace
}  // namespace vorna::app::testing
