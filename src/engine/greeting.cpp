// NACDIAL: greeting, invitation and the opening sentence.
#include "engine/greeting.h"

#include <array>
#include <string>

#include "engine/answer.h"
#include "text/codepage.h"
#include "text/window_text.h"

namespace vorna {
namespace {

using text::operator""_1251;

// Each draw is the clock's whole seconds since midnight modulo the list size.
long whole_seconds(const table::LocalTime& t) { return t.hour * 3600L + t.minute * 60L + t.second; }

struct GreetingLists {
  std::array<std::string, 11> greetings;   // draws 0-10; 11 is by time of day
  std::array<std::string, 12> invitations;  // draws 0-11; 12 is none
  std::string morning, day, evening, night;
};

const GreetingLists& lists() {
  static const GreetingLists l{
      {"ПРИВЕТ! "_1251, "ЗДОРОВО! "_1251, "ЗДРАВСТВУЙ! "_1251, "ПРИВА! "_1251,
       "ПРИВЕТСТВУЮ! "_1251, "ПРИВЕТИК! "_1251, "О! ЧЕЛОВЕЧЕК ПРИШЕЛ! "_1251,
       "ХО-ХО! КОГО Я ВИЖУ! "_1251, "НУ, ЗДРАВСТВУЙ, ЗДРАВСТВУЙ! "_1251,
       "ПРИВЕТИК! ДАВАЙ ПОБОЛТАЕМ! "_1251, "АГА! СКУЧАЕШЬ БЕЗ МЕНЯ? "_1251},
      {"ПОБОЛТАЕМ? "_1251, "ДАВАЙ ПОБОЛТАЕМ! "_1251, "ПОБЕСЕДУЕМ? "_1251, "ПОГОВОРИМ? "_1251,
       "ДАВАЙ ПОГОВОРИМ! "_1251, "ДАВАЙ ПОУМНИЧАЕМ! "_1251, "НАМ ИМЕЕТ СМЫСЛ ПООБЩАТЬСЯ! "_1251,
       "ПООБЩАЕМСЯ! "_1251, "ПРИГЛАШАЮ К РАЗГОВОРУ! "_1251, "О ЧЕМ ЖЕ С ТОБОЙ ПОГОВОРИТЬ? "_1251,
       "НАЧНЕМ НАШ ДИАЛОГ. "_1251, "ПОРА НАЧИНАТЬ НАШУ БЕСЕДУ. "_1251},
      "ДОБРОЕ УТРО! "_1251,
      "ДОБРЫЙ ДЕНЬ! "_1251,
      "ДОБРЫЙ ВЕЧЕР! "_1251,
      "КАКАЯ ДОБРАЯ НОЧЬ! "_1251,
  };
  return l;
}

}  // namespace

std::string time_of_day_greeting(const table::LocalTime& t) {
  // The clock is compared as "HH:MM:SS" text, so hundredths play no part.
  const long s = whole_seconds(t);
  const auto& l = lists();
  if (s > 5 * 3600L && s <= 11 * 3600L) return l.morning;
  if (s > 11 * 3600L && s <= 18 * 3600L) return l.day;
  if (s > 18 * 3600L && s <= 23 * 3600L) return l.evening;
  return l.night;
}

std::string NACDIAL(table::Env& env, std::string_view SENTFIRST) {
  const auto& l = lists();
  const table::LocalTime first = env.now();
  const long g = whole_seconds(first) % 12;
  std::string line = "VORNA: ";
  line += g < 11 ? l.greetings[g] : time_of_day_greeting(first);
  const long i = whole_seconds(env.now()) % 13;
  if (i < 12) line += l.invitations[i];
  line += FSLASH(text::CONVRB(SENTFIRST));
  return line;
}

}  // namespace vorna
