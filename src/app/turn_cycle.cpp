/*
 * Carries one exchange from the input box to the engine and back. A typed phrase must pass the
 * blank check and the spelling question before the pane, the input box or the status line changes.
 * The timer path instead rebuilds the indexes and asks the engine for an opening answer. Either
 * path, once it has an answer, keeps it in OTVETD and puts the input prompt back in the status
 * line.
 */
#include "app/turn_cycle.h"

#include "analysis/spelling.h"
#include "base/knowledge_base.h"
#include "base/remind.h"
#include "engine/engine.h"
#include "text/codepage.h"
#include "text/window_text.h"
#include "text/wrap.h"

namespace vorna::app {

namespace {

using text::operator""_1251;

struct TurnTexts {
  std::string said_nothing = "ВЫ НИЧЕГО НЕ СКАЗАЛИ!"_1251;
  std::string please_wait = "Подождите пожалуйста!"_1251;
  std::string your_thought = "Введите свою мысль, пожалуйста."_1251;
  std::string rebuilding = "Идет восстановление индексных файлов. Подождите, пожалуйста."_1251;
};

const TurnTexts& texts() {
  static const TurnTexts t;
  return t;
}

}  // namespace

std::string prepare_phrase(std::string_view typed) {
  return text::typed_phrase(typed);
}

void SHOWROWCOL(ui::Port& ui) { ui.scroll_to_end(); }

void OTVETCHELPOL(Context& c, ui::InputBox& input) {
  const std::string typed = input.text();
  // Trimming serves this test alone; the input box keeps its spaces.
  if (text::trim(typed).empty()) {
    c.ui.info(texts().said_nothing);
    return;
  }
  refresh_word_tables(c);
  const std::string phrase = prepare_phrase(typed);
  if (!ORFOFRAZ(c, phrase)) return;

  // The pane gets the typed text, because the analysed phrase is already upper case and in CP866.
  c.ui.append_transcript(c.st.SYM1310 + text::PERENOSF(typed));
  input.clear();
  SHOWROWCOL(c.ui);
  c.ui.set_status(texts().please_wait);

  Answer answer = OTVETVORNA(c, phrase);
  if (answer.form == Answer::Form::kLine) {
    c.st.OTVETD = text::FEE(answer.text);
    c.ui.append_transcript(c.st.SYM1310 + text::PERENOSF(c.st.OTVETD));
  } else {
    // The alternative answer comes already broken into lines.
    c.st.OTVETD = std::move(answer.text);
    c.ui.append_transcript(c.st.OTVETD);
  }

  c.ui.focus_input();
  c.ui.set_status(texts().your_thought);
  SHOWROWCOL(c.ui);
}

bool PTIMER(Context& c) {
  if (c.st.IESTIND) return true;
  c.st.IESTIND = true;
  c.ui.cursor_wait();
  c.ui.set_status(texts().rebuilding);
  REMIND(c);
  refresh_word_tables(c);  // the copies went with the old indexes
  let_go_of_samoob(c);
  // This answer does not pass through FEE, so its double quotes stay, unlike those of a turn's
  // one-line answer.
  c.st.OTVETD = OTVETVORNA(c, opening_request()).text;
  // The welcome text already ends with a line break.
  c.ui.append_transcript(text::PERENOSF(c.st.OTVETD));
  c.ui.cursor_arrow();
  c.ui.set_status(texts().your_thought);
  return true;
}

}  // namespace vorna::app
