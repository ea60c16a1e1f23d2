// NACDIAL: the three lists and the time of day, all drawn from the clock.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/tests/engine_fixture.h"
#include "text/codepage.h"

namespace vorna::engine_test {
namespace {

std::string utf8(std::string_view cp1251) { return text::cp1251_to_utf8(cp1251); }
std::string win(std::string_view utf8) { return text::utf8_to_cp1251(utf8); }

TEST(GreetingTest, DrawsAtFixedSeconds) {
  TestBase b;
  const std::string first = win("Кошка спит/на диване.");
  struct Case {
    long s;
    const char* line;
  } cases[] = {
      {0, "VORNA: ПРИВЕТ! ПОБОЛТАЕМ? КОШКА СПИТ"},
      {12, "VORNA: ПРИВЕТ! КОШКА СПИТ"},                         // 12 mod 13: no invitation
      {23, "VORNA: КАКАЯ ДОБРАЯ НОЧЬ! НАЧНЕМ НАШ ДИАЛОГ. КОШКА СПИТ"},  // 23 mod 12 = 11
      {7, "VORNA: ХО-ХО! КОГО Я ВИЖУ! ПООБЩАЕМСЯ! КОШКА СПИТ"},
      // 40271 s = 11:11:11: 40271 mod 12 = 11 (day), mod 13 = 10.
      {40271, "VORNA: ДОБРЫЙ ДЕНЬ! НАЧНЕМ НАШ ДИАЛОГ. КОШКА СПИТ"},
  };
  for (const auto& k : cases) {
    b.clock().set_seconds_since_midnight(k.s);
    EXPECT_EQ(utf8(NACDIAL(b.c().env, first)), k.line) << "s = " << k.s;
  }
  // Without "/" the whole sentence is shown, upper-cased.
  b.clock().set_seconds_since_midnight(0);
  EXPECT_EQ(utf8(NACDIAL(b.c().env, win("Как дела?"))), "VORNA: ПРИВЕТ! ПОБОЛТАЕМ? КАК ДЕЛА?");
}

TEST(GreetingTest, TimeOfDayEdges) {
  struct Case {
    int h, m, s;
    const char* greeting;
  } cases[] = {
      {0, 0, 0, "КАКАЯ ДОБРАЯ НОЧЬ! "},  {5, 0, 0, "КАКАЯ ДОБРАЯ НОЧЬ! "},
      {5, 0, 1, "ДОБРОЕ УТРО! "},        {11, 0, 0, "ДОБРОЕ УТРО! "},
      {11, 0, 1, "ДОБРЫЙ ДЕНЬ! "},       {18, 0, 0, "ДОБРЫЙ ДЕНЬ! "},
      {18, 0, 1, "ДОБРЫЙ ВЕЧЕР! "},      {23, 0, 0, "ДОБРЫЙ ВЕЧЕР! "},
      {23, 0, 1, "КАКАЯ ДОБРАЯ НОЧЬ! "}, {23, 59, 59, "КАКАЯ ДОБРАЯ НОЧЬ! "},
  };
  for (const auto& k : cases) {
    table::LocalTime t;
    t.hour = k.h;
    t.minute = k.m;
    t.second = k.s;
    t.hundredths = 99;  // hundredths never move a time across an edge
    EXPECT_EQ(utf8(time_of_day_greeting(t)), k.greeting) << k.h << ":" << k.m << ":" << k.s;
  }
}

}  // namespace
}  // namespace vorna::engine_test
