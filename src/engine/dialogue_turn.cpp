// OTVETVORNA: one turn of the conversation, or the opening answer.
#include <string>

#include "analysis/grammar.h"
#include "engine/cue_words.h"
#include "engine/engine.h"
#include "text/codepage.h"
#include "text/window_text.h"

namespace vorna {
namespace {

using engine_detail::cue_words;
using text::operator""_866;
using text::operator""_1251;

const std::string& empty_base_sentence() {
  static const std::string s = "Я пока ничего не знаю. Научите меня!"_1251;
  return s;
}

// Takes one pseudo-random sentence among the first nine tenths of the base out
// of play; returns its number (1 for an empty base, where nothing is set).
long exclude_random_sentence(Context& c) {
  auto& st = c.st;
  if (st.LASTNAC == 0) return 1;
  const long s = static_cast<long>(c.env.now().seconds_since_midnight());
  const long range = st.LASTNAC * 9 / 10;  // INT(LASTNAC × 0.9), without rounding error
  const long NSLU = (range == 0 ? 0 : s % range) + 1;
  st.weights.FSENTW(NSLU, WeightTable::kExcluded);
  return NSLU;
}

Answer opening_answer(Context& c, long NSLU) {
  if (c.st.LASTNAC == 0) return {NACDIAL(c.env, empty_base_sentence()), Answer::Form::kLine};
  // The opening phrase must be sayable: the first sayable sentence from the
  // drawn one on, round the base.
  long first = NSLU;
  for (long n = 0; n < c.st.LASTNAC && !sayable(c, first); ++n) first = first % c.st.LASTNAC + 1;
  c.st.weights.FSENTW(first, WeightTable::kExcluded);
  c.st.last_answer = sayable(c, first) ? first : 0;
  std::string SENTFIRST(c.st.last_answer != 0 ? text::trim(sentence_for_window(c, first)) : std::string_view());
  if (c.st.last_answer != 0) note_said(c.st, SENTFIRST);
  if (!ends_a_sentence(SENTFIRST)) SENTFIRST += '.';
  const std::string outgoing = text::cp1251_to_cp866(SENTFIRST);
  DIFSENT(c, text::trim(outgoing), Direction::kOutgoing);
  return {NACDIAL(c.env, SENTFIRST), Answer::Form::kLine};
}

bool addresses_other_gender(const ProgramState& st, const std::string& PPOLFRAZ) {
  const auto& w = cue_words();
  return (PPOLFRAZ == w.two_m && st.POLCHEL == Gender::kFemale) ||
         (PPOLFRAZ == w.two_zh && st.POLCHEL == Gender::kMale);
}

}  // namespace

const std::string& opening_request() {
  static const std::string s = "ДАЙ ПЕРВУЮ ФРАЗУ, VORNA!"_866;
  return s;
}

const std::string& empty_base_answer() {
  static const std::string s = "VORNA: " + empty_base_sentence();
  return s;
}

Answer OTVETVORNA(Context& c, std::string_view PDIAL) {
  auto& st = c.st;
  c.ui.cursor_wait();
  // Shared: what other copies changed since the last turn is read afresh.
  st.use_counts.new_turn();
  st.references.new_turn();
  const long NSLU = exclude_random_sentence(c);
  st.LWORDMIN = 3;
  if (text::begins_with(PDIAL, opening_request())) return opening_answer(c, NSLU);

  st.NOMFR += 1;
  st.SENTINMAL = std::string(PDIAL);
  st.SENTIN = std::string(PDIAL);  // the caller hands it over upper-cased already
  DIFSENT(c, text::trim(st.SENTIN), Direction::kIncoming);
  st.ISENT += st.settings.ISHSENT;

  Answer answer;
  if (st.LASTNAC == 0) {
    answer.text = empty_base_answer();
  } else {
    const std::string OTV = OTVET(c);
    if (addresses_other_gender(st, POLFRAZ(c.st, st.SENTIN))) {
      answer.text = VAROTV(c);
      answer.form = Answer::Form::kWrapped;
      if (!answer.text.empty()) st.last_answer = runner_up(st);
    }
    if (answer.text.empty()) answer = {"VORNA: " + text::CONVRB(OTV), Answer::Form::kLine};
    const std::string outgoing = text::cp1251_to_cp866(OTV);
    DIFSENT(c, text::trim(outgoing), Direction::kOutgoing);
  }
  c.ui.cursor_arrow();
  return answer;
}

}  // namespace vorna
