// OTVET, FSLASH, VAROTV and reading a sentence for the window.
#include "engine/answer.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/sentence_store.h"
#include "base/sentence_twins.h"
#include "text/codepage.h"
#include "text/window_text.h"
#include "text/wrap.h"

namespace vorna {
namespace {

// When the maximum search has nothing in range (no weight of 0 or more among
// the sentences present at start-up), the clock picks a starting point and the
// first sentence still in play after it is taken.
long clock_pick(Context& c) {
  const long LASTNAC = c.st.LASTNAC;
  const double s = c.env.now().seconds_since_midnight();
  long NSENTP = 1;
  for (long I = 1; I <= 99999; ++I) {
    NSENTP = static_cast<long>(std::fmod(s + I, static_cast<double>(LASTNAC))) + 1;
    if (c.st.weights.FSENTR(NSENTP) >= 0) break;
  }
  return NSENTP;
}

// The words of a text as the person would read them: upper case, blanks
// folded, without the blanks and punctuation that end it (CP1251 in).
std::string spoken_words(std::string_view cp1251) {
  std::string words = text::latin_upper(text::CONVRB(text::trim(cp1251)));
  while (!words.empty() && std::string_view(" .!?,;:").find(words.back()) != std::string_view::npos)
    words.pop_back();
  return words;
}

// The stored sentence (its window text) says, word for word, what the person
// has just said: answering with it would hand the phrase straight back.
bool echoes(std::string_view words, const std::string& said) {
  return !said.empty() && spoken_words(FSLASH(words)) == said;
}

bool sayable_words(Context& c, std::string_view words) {
  if (text::trim(words).empty()) return false;
  return !c.st.stop_list.holds(text::cp1251_to_cp866(words));
}

// VORNA has said this text before in this run, from this sentence or from a
// twin of it (an old base may hold one sentence twice): it is not said again.
bool already_said(const ProgramState& st, std::string_view words) {
  return !st.said.empty() && st.said.count(twin_key(FSLASH(words))) != 0;
}

// FSENTMAX, passing over the sentences that echo the person's phrase and
// those that must never be said. The echoes are held aside for this choice
// only: their weights come back afterwards, so they may still answer a later,
// different phrase. The unsayable ones stay out of play for the run.
long greatest_without_echo(Context& c) {
  auto& st = c.st;
  const std::string said = spoken_words(text::cp866_to_cp1251(st.SENTIN));
  std::vector<std::pair<long, long long>> held;
  long NSENTP = st.weights.FSENTMAX(st.PIBLMAX, st.PIMAX);
  while (NSENTP >= 1 && NSENTP <= st.LASTNAC && st.weights.FSENTR(NSENTP) >= 0) {
    const std::string words = sentence_for_window(c, NSENTP);
    if (!sayable_words(c, words) || already_said(st, words)) {
      st.weights.FSENTW(NSENTP, WeightTable::kExcluded);
    } else if (echoes(words, said)) {
      held.emplace_back(NSENTP, st.weights.FSENTR(NSENTP));
      st.weights.FSENTW(NSENTP, WeightTable::kExcluded);
    } else {
      break;
    }
    NSENTP = st.weights.FSENTMAX(st.PIBLMAX, st.PIMAX);
  }
  if (NSENTP > st.LASTNAC || NSENTP < 1) NSENTP = clock_pick(c);
  for (const auto& [number, weight] : held) st.weights.FSENTW(number, weight);
  return NSENTP;
}

}  // namespace

std::string FSLASH(std::string_view PSENT) {
  const auto slash = PSENT.find('/');
  if (slash != std::string_view::npos) return std::string(PSENT.substr(0, slash));
  return std::string(text::trim_right_spaces(PSENT));
}

bool sayable(Context& c, long number) { return sayable_words(c, sentence_for_window(c, number)); }

void note_said(ProgramState& st, std::string_view words) {
  std::string key = twin_key(FSLASH(words));
  if (!key.empty()) st.said.insert(std::move(key));
}

bool ends_a_sentence(std::string_view s) {
  return !s.empty() && (s.back() == '.' || s.back() == '!' || s.back() == '?');
}

long runner_up(const ProgramState& st) {
  if (st.PIMAX == 0 || st.PIBLMAX == 0) return 0;
  return (static_cast<long>(st.PIBLMAX) - 1) * WeightTable::kBlock + st.PIMAX;
}

std::string OTVET(Context& c) {
  auto& st = c.st;
  const long NSENTP = greatest_without_echo(c);
  st.weights.FSENTW(NSENTP, WeightTable::kExcluded);
  // The clock's pick, when nothing was left in play, may still be unsayable:
  // then nothing is said (".").
  const bool say = sayable(c, NSENTP);
  if (say) count_use(c, NSENTP);
  st.last_answer = say ? NSENTP : 0;
  const std::string words = say ? sentence_for_window(c, NSENTP) : std::string();
  if (say) note_said(st, words);
  std::string POTV(text::trim(FSLASH(words)));
  if (!ends_a_sentence(POTV)) POTV += '.';
  return POTV;
}

std::string VAROTV(Context& c) {
  const long number = runner_up(c.st);
  if (number == 0 || !sayable(c, number)) return {};
  const std::string words = sentence_for_window(c, number);
  note_said(c.st, words);
  return text::VIVEKR(" Vorna: " + FSLASH(words));
}

}  // namespace vorna
