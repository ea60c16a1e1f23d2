#include "text/stop_list.h"

#include <gtest/gtest.h>

#include "text/codepage.h"

namespace vorna::text {
namespace {

// Word forms against the built-in list: every form of a stopped word is
// caught, with prefixes, the hard sign, Ё, Latin look-alikes and any case;
// the ordinary words that share letters with a stem are not.
TEST(StopList, CatchesEveryFormAndSparesOrdinaryWords) {
  const StopList list = StopList::built_in();
  const struct {
    const char* phrase;
    bool stopped;
  } cases[] = {
      {"ну ты и мудак", true},
      {"МУДАКИ КРУГОМ", true},
      {"отъебись от меня", true},
      {"разъебал всё", true},
      {"заебал уже", true},
      {"ёбаный стыд", true},
      {"выблядок", true},
      {"нахуя это", true},
      {"похуй мне", true},
      {"спиздил кошелёк", true},
      {"распиздяй", true},
      {"бля, опять", true},
      {"XУЙ латинской буквой", true},
      {"пизДец", true},
      {"сука", true},
      {"долбоёб", true},
      {"пидорас", true},
      {"чурки", true},
      // Ordinary words that share letters with a stem.
      {"себе и себя", false},
      {"небо голубое", false},
      {"корабля не видно", false},
      {"страхуй машину", false},
      {"жидкость и мандарин", false},
      {"хачапури с сыром", false},
      {"оскорблять нельзя", false},
      {"мудрый совет", false},
      {"сукно и сучья", false},
      {"победа", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(list.holds(utf8_to_cp866(c.phrase)), c.stopped) << c.phrase;
}

TEST(StopList, UserFileAddsStemsAndNamesItsBadLines) {
  StopList list;
  const auto faults = list.add_text("# my own\r\nредиск\r\n\r\n  Балбес  \r\nдва слова\r\nя\r\nx1\r\n");
  EXPECT_EQ(list.size(), 2u);
  EXPECT_TRUE(list.holds(utf8_to_cp866("ты редиска")));
  EXPECT_TRUE(list.holds(utf8_to_cp866("какой балбесище")));
  ASSERT_EQ(faults.size(), 3u);
  EXPECT_EQ(cp1251_to_utf8(faults[0]), "строка 5: \"два слова\" не одно слово из двух и более букв");
  EXPECT_EQ(cp1251_to_utf8(faults[1]).rfind("строка 6", 0), 0u);
  // A CP1251 file reads the same.
  StopList window;
  EXPECT_TRUE(window.add_text(utf8_to_cp1251("редиск\n")).empty());
  EXPECT_TRUE(window.holds(utf8_to_cp866("РЕДИСКА")));
}

}  // namespace
}  // namespace vorna::text
