// A short conversation on a small base, turn after turn as the window runs it.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/engine.h"
#include "engine/tests/engine_fixture.h"
#include "text/codepage.h"

namespace vorna::engine_test {
namespace {

// Sentences 1, 2 and 7 are the ones the scripted phrases are meant to bring back, so their places
// in this list matter. The "/" in the first one checks that only the part before it is spoken.
const char* const kBase[] = {
    "КОШКА ЛЮБИТ МОЛОКО/И СМЕТАНУ",  "СОБАКА ОХРАНЯЕТ ДОМ",
    "ПОГОДА СЕГОДНЯ ХОРОШАЯ",        "ЛЕТОМ МЫ ЕЗДИМ НА МОРЕ",
    "КНИГИ ДЕЛАЮТ ЧЕЛОВЕКА УМНЕЕ",   "МУЗЫКА ПОДНИМАЕТ НАСТРОЕНИЕ",
    "ЗИМОЙ ВЫПАДАЕТ МНОГО СНЕГА",    "КОФЕ ПОМОГАЕТ ПРОСНУТЬСЯ УТРОМ",
    "ДРУЗЬЯ ПОМОГАЮТ В ТРУДНУЮ МИНУТУ", "РАБОТА ДОЛЖНА ПРИНОСИТЬ РАДОСТЬ",
    "ЧАЙ С ЛИМОНОМ ОЧЕНЬ ВКУСНЫЙ",   "КОМПЬЮТЕР УМЕЕТ СЧИТАТЬ БЫСТРО",
    "ГОРОД НОЧЬЮ КРАСИВ",            "МАМА ГОТОВИТ ВКУСНЫЙ УЖИН",
    "ДЕТИ ИГРАЮТ ВО ДВОРЕ",          "САМОЛЕТ ЛЕТИТ ВЫСОКО",
    "ШКОЛА УЧИТ ДЕТЕЙ ЧИТАТЬ",       "ЦВЕТЫ РАСТУТ В САДУ",
    "РЕКА ТЕЧЕТ К МОРЮ",             "ЗВЕЗДЫ СВЕТЯТ НОЧЬЮ",
};

TEST(ConversationTest, ScriptedTurnsOnASmallBase) {
  TestBase b;
  for (const char* s : kBase) b.learn(s);
  b.begin_run();
  auto& ws = b.ws();
  ws.select("NSENT");
  // A use count stops at 9: each of these sentences is answered once, so 8 becomes 9 and 9 stays
  // 9.
  for (auto [sentence, uses] : {std::pair{1L, 8L}, std::pair{2L, 9L}}) {
    ws.go_to(sentence);
    ASSERT_TRUE(ws.rlock());
    ws.put("KOLISP", uses);
    ws.unlock();
  }
  // Taken before the first turn. Sentences learned during the run get numbers above it and cannot
  // be answers until a new run begins.
  const long lastnac = b.st().LASTNAC;

  // What each stored sentence looks like as an answer.
  std::map<std::string, long> by_answer;
  for (long s = 1; s <= lastnac; ++s) {
    std::string spoken = FSLASH(b.body_utf8(s));
    by_answer["VORNA: " + spoken + "."] = s;
  }

  struct Turn {
    const char* phrase;
    bool learned;
  } turns[] = {
      {"МОЯ КОШКА ЛЮБИТ МОЛОКО", true},
      {"А ТВОЯ СОБАКА ОХРАНЯЕТ ДОМ?", true},
      {"Я ПРИШЕЛ С РАБОТЫ ОЧЕНЬ УСТАВШИЙ", false},
      {"Я ПРИШЛА С РАБОТЫ ОЧЕНЬ УСТАВШАЯ", true},
      {"МОЯ КОШКА ЛЮБИТ МОЛОКО", false},  // said before: a twin is not stored again
      {"ПРИВЕТ", false},
      {"ЗИМОЙ МНОГО СНЕГА", true},
  };
  std::vector<std::string> answers;
  std::set<long> answered;
  long expected_count = lastnac;
  for (std::size_t t = 0; t < std::size(turns); ++t) {
    // With 20 sentences the draw is s mod 18 + 1, so seconds 10 to 16 take sentences 11 to 17 out
    // of play and leave 1, 2 and 7 free to answer.
    b.clock().set_seconds_since_midnight(static_cast<long>(10 + t));  // random step takes 11, 12, ...
    const Answer a = OTVETVORNA(b.c(), cp(turns[t].phrase));
    ASSERT_EQ(a.form, Answer::Form::kLine) << turns[t].phrase;
    const std::string line = text::cp1251_to_utf8(a.text);
    answers.push_back(line);
    const auto known = by_answer.find(line);
    // Must stop the test here, since the next check dereferences the iterator.
    ASSERT_NE(known, by_answer.end()) << "not a sentence of the base at start: " << line;
    EXPECT_TRUE(answered.insert(known->second).second) << "answered twice: " << line;
    if (turns[t].learned) ++expected_count;
    EXPECT_EQ(b.sentence_count(), expected_count) << turns[t].phrase;
  }

  EXPECT_EQ(answers[0], "VORNA: КОШКА ЛЮБИТ МОЛОКО.");  // the body is cut at "/"
  EXPECT_EQ(answers[1], "VORNA: СОБАКА ОХРАНЯЕТ ДОМ.");
  EXPECT_EQ(answers[6], "VORNA: ЗИМОЙ ВЫПАДАЕТ МНОГО СНЕГА.");
  EXPECT_EQ(b.KOLISP(1), 9);
  EXPECT_EQ(b.KOLISP(2), 9);
  // Every turn counts, also those whose phrase was not stored.
  EXPECT_EQ(b.st().NOMFR, 7);
  EXPECT_EQ(b.st().POLCHEL, Gender::kFemale);
  EXPECT_EQ(b.ui().infos().size(), 1u);  // the short-phrase warning
  // The first, second and fourth turns were learned as 21, 22 and 23, so the feminine phrase is
  // lastnac + 3.
  EXPECT_EQ(b.body_utf8(lastnac + 3), "Я ПРИШЛА С РАБОТЫ ОЧЕНЬ УСТАВШАЯ");
}

}  // namespace
}  // namespace vorna::engine_test
