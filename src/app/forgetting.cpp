/*
 * Two menu commands take a sentence number from the program state and share one helper that asks,
 * marks the sentence forgotten in the base and tells the person the result. The state is then
 * adjusted so that the same number is not offered again.
 */
#include "app/forgetting.h"

#include "base/sentence_store.h"
#include "engine/answer.h"
#include "exchange/import_common.h"
#include "text/codepage.h"

namespace vorna::app {

namespace {

using text::operator""_1251;

std::string quoted(Context& c, long number) {
  return "«"_1251 + std::string(text::trim(sentence_for_window(c, number))) + "»"_1251;
}

// Forgets `number` once the person says Yes to `question`; tells what came of
// it. Returns whether the sentence is forgotten now (by this call or before).
bool ask_and_forget(Context& c, long number, const std::string& question) {
  // Read before the sentence is forgotten, so the question and the closing message show the same
  // text.
  const std::string shown = quoted(c, number);
  if (!c.ui.yes_no(question + shown + "?"_1251)) return false;
  switch (forget_sentence(c, number)) {
    case ForgetResult::kForgotten:
      // The weights of the running conversation are held apart from the stored record, so they are
      // changed here as well.
      c.st.weights.FSENTW(number, WeightTable::kExcluded);
      c.ui.info("VORNA забыла фразу "_1251 + shown + ". Отвечать ею она больше не будет."_1251);
      return true;
    case ForgetResult::kAlreadyForgotten:
      c.ui.info("Эту фразу VORNA уже забыла."_1251);
      return true;
    case ForgetResult::kLockRefused:
      c.ui.info("Фраза не забыта: её запись в NSENT.DIA занята другой копией программы."_1251);
      return false;
    case ForgetResult::kNotWritable:
      c.ui.info("Фраза не забыта: файл "_1251 + exchange::shown_path(c.ws.path_of("SENT")) +
                " не записывается."_1251);
      return false;
    case ForgetResult::kNoSuchSentence:
      c.ui.info("Фраза не забыта: её нет в NSENT.DIA."_1251);
      return false;
  }
  return false;
}

}  // namespace

void forget_taught(Context& c) {
  // With 40, 41, 42 taught and 42 already forgotten, the loop drops 42 and the question is about
  // 41; after a Yes the next call offers 40.
  auto& taught = c.st.taught;
  while (!taught.empty() && is_forgotten(c, taught.back())) taught.pop_back();
  if (taught.empty()) {
    c.ui.info("В этом разговоре вы ещё не научили VORNA ни одной фразе: забывать нечего."_1251);
    return;
  }
  const long number = taught.back();
  if (ask_and_forget(c, number, "Забыть последнюю фразу, которой вы научили VORNA: "_1251)) {
    taught.pop_back();
    // The taught sentence may also be the last answer, which must then not be offered by
    // forget_answer().
    if (c.st.last_answer == number) c.st.last_answer = 0;
  }
}

void forget_answer(Context& c) {
  const long number = c.st.last_answer;
  // 0 means there is no answer to forget; testing it first keeps is_forgotten() from being asked
  // about it.
  if (number == 0 || is_forgotten(c, number)) {
    c.st.last_answer = 0;
    c.ui.info("Забывать нечего: VORNA ещё не ответила в этом разговоре, или её последний ответ уже забыт."_1251);
    return;
  }
  c.st.last_answer = 0;
  ask_and_forget(c, number, "Забыть последний ответ VORNA, чтобы она больше так не отвечала: "_1251);
}

}  // namespace vorna::app
