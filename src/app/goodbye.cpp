/*
 * Composes the closing lines of a conversation, appends them to the transcript one by one and then
 * releases the base. The state's counters choose the kind of farewell, and the clock chooses its
 * wording. Whatever needs the base, such as the farewell phrase and the sentence counts, is read
 * before the tables are closed. Text kept in UTF-8 is converted to code page 1251 before it
 * reaches the pane.
 */
#include "app/goodbye.h"

#include <array>
#include <cstdio>

#include "app/turn_cycle.h"
#include "base/farewells.h"
#include "base/sentence_store.h"
#include "base/settings_record.h"
#include "text/codepage.h"
#include "text/wrap.h"

namespace vorna::app {

namespace {

using text::operator""_1251;

// Longer than 10 phrases; drawn by the seconds since midnight mod 7.
constexpr std::array<std::string_view, 7> kLongThanks = {
    "VORNA: Спасибо за то, что уделили столько времени. ",
    "VORNA: Спасибо за то, что не пожалели столько времени. ",
    "VORNA: Благодарю Вас. Надеюсь, Вам не жалко потраченного на беседу со мной времени. ",
    "VORNA: Спасибо за то, что уделили мне столько своего внимания. ",
    "VORNA: Спасибо! Мне не часто уделяют столько времени. ",
    "VORNA: Спасибо! Мне не часто уделяют столько времени, сколько отдали сегодня вы. ",
    "VORNA: Спасибочки! Славненько побеседовали. Да как долго! ",
};

// 1 to 10 phrases; mod 8.
constexpr std::array<std::string_view, 8> kShortThanks = {
    "VORNA: Спасибо за беседу. ",
    "VORNA: Благодарю за интересную беседу. ",
    "VORNA: Очень благодарна за беседу. ",
    "VORNA: Спасибо за короткую, но интересную беседу. ",
    "VORNA: Спасибо за время, которое Вы не пожалели потратить на беседу со мной. ",
    "VORNA: Даже не знаю, как Вас отблагодарить за беседу. ",
    "VORNA: Я буду счастлива общаться с Вами еще... ",
    "VORNA: Буду рада встрече с вами. ",
};

// Nothing was said; mod 5. No trailing blank: no farewell phrase follows.
constexpr std::array<std::string_view, 5> kReproaches = {
    "VORNA: до свидания, что-то Вы сегодня неразговорчивы!",
    "VORNA: до свидания, что-то Вы сегодня немногословны!",
    "VORNA: до свидания, что-то Вы сегодня бука!",
    "VORNA: до свидания, но нельзя же так, уйти и совсем не развлечь девушку!",
    "VORNA: до свидания! Что-то слабы Вы сегодня по части интересного разговора...",
};

// The index is the second of the day modulo the array size, so it is in range for any non-empty
// array. At 12:00:05 that is 43205 seconds: index 1 of 7 lines, 5 of 8 or 0 of 5.
template <std::size_t N>
std::string draw(table::Env& env, const std::array<std::string_view, N>& lines) {
  const long seconds = static_cast<long>(env.now().seconds_since_midnight());
  return text::utf8_to_cp1251(lines[static_cast<std::size_t>(seconds) % N]);
}

std::string today(table::Env& env) {
  const table::LocalTime t = env.now();
  char buf[16];
  // The remainders keep each part to two digits, so the text fits the buffer: 5 March 2024 gives
  // 05/03/24.
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", t.day % 100, t.month % 100, t.year % 100);
  return buf + " г."_1251;
}

}  // namespace

bool VIVEKR(ui::Port& ui, std::string_view text) {
  ui.append_transcript(text::VIVEKR(text));
  ui.focus_transcript();
  return true;
}

void KONDIAL(Context& c, const PersonalLines& lines) {
  if (c.st.ISENT > 1) {
    // A count of 10 still draws a short thank-you; 11 draws a long one.
    std::string line = c.st.NOMFR > 10 ? draw(c.env, kLongThanks) : draw(c.env, kShortThanks);
    line += farewell_phrase(c);
    VIVEKR(c.ui, line);
  } else {
    VIVEKR(c.ui, draw(c.env, kReproaches));
  }

  if (!lines.web_page.empty())
    VIVEKR(c.ui, "Моя страничка в INTERNET: "_1251 + text::utf8_to_cp1251(lines.web_page));
  if (!lines.e_mail.empty()) VIVEKR(c.ui, "Мой E-mail: "_1251 + text::utf8_to_cp1251(lines.e_mail));

  // Both numbers are read through the workspace, so this has to come before close_all().
  const long sentences = stored_sentence_count(c.ws);
  const long exported = export_mark(c.ws);
  // With an export mark of 1000, a store of 1300 sentences gives no reminder and one of 1301 does.
  if (sentences > exported + 300) {
    VIVEKR(c.ui, lines.e_mail.empty()
                     ? "Не забудьте нажать F11 и передать файл SENDME.ZIP тому, кто ведет общую базу!"_1251
                     : "Не забудьте нажать F11 и выслать на мой E-mail файл SENDME.ZIP!"_1251);
  }

  VIVEKR(c.ui, text::utf8_to_cp1251(lines.author_line));
  VIVEKR(c.ui, today(c.env));

  c.ui.set_status("До свидания!"_1251);
  SHOWROWCOL(c.ui);

  // SENT is held by a raw handle that is closed separately here. A negative value means not open,
  // and resetting it to -1 keeps the handle from being closed twice.
  if (c.st.IFSENT >= 0) {
    c.ws.raw_close(c.st.IFSENT);
    c.st.IFSENT = -1;
  }
  c.ws.close_all();
  // Shown after the tables are closed, so the base is not held open while the box waits for the
  // person.
  c.ui.plain("Спасибо! Спасибо! Спасибо!"_1251);
}

}  // namespace vorna::app
