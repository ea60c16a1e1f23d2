// Spelling check of the user's phrase: unknown stems are put to the user.
#include "analysis/spelling.h"

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/cp866_words.h"
#include "analysis/words.h"
#include "table/keep_selection.h"
#include "text/codepage.h"

namespace vorna {

namespace {

using text::operator""_1251;

// One question lists at most this many stems, so the box stays readable; a
// phrase with more unknown stems is asked about in several questions.
constexpr std::size_t kStemsPerQuestion = 50;

struct QuestionTexts {
  std::string one_head = "ВЫ УВЕРЕНЫ, ЧТО СЛОВО("_1251;
  std::string one_tail = ")ВВЕДЕНО ВАМИ ПРАВИЛЬНО?"_1251;
  std::string many_head = "ВЫ УВЕРЕНЫ, ЧТО СЛЕДУЮЩИЕ СЛОВА("_1251;
  std::string many_tail = ")ВВЕДЕНЫ ВАМИ ПРАВИЛЬНО?"_1251;
};

const QuestionTexts& question_texts() {
  static const QuestionTexts texts;
  return texts;
}

// The question for stems [first, last) of the list (window text).
std::string spelling_question(const std::vector<std::string>& stems, std::size_t first,
                              std::size_t last) {
  const auto& q = question_texts();
  if (last - first == 1) return q.one_head + stems[first] + q.one_tail;
  std::string question = q.many_head;
  for (std::size_t i = first; i < last; ++i) {
    if (i > first) question += ',';
    question += stems[i];
  }
  return question + q.many_tail;
}

// A known-word source: a table and, where the table has two, the order.
struct Source {
  const char* alias;
  int order;  // 0: the table's only index, left as it is
};
constexpr Source kSources[] = {
    {"REF", 0}, {"TRIAD", 1}, {"TRIAD", 2}, {"WORDL", 0}, {"PARW", 1}, {"PARW", 2},
};

}  // namespace

bool ORFO(table::Workspace& ws, std::string_view stem) {
  table::KeepSelection keep(ws);
  for (const Source& source : kSources) {
    ws.select(source.alias);
    if (source.order != 0) ws.set_order(source.order);
    ws.seek(stem);
    if (ws.found()) return true;
  }
  return false;
}

bool ORFOFRAZ(Context& c, std::string_view phrase) {
  const auto& w = analysis_detail::cp866_words();
  if (c.st.IOTV == Direction::kOutgoing || c.st.IDIAL != DialogueMode::kConversation) {
    return true;
  }

  std::vector<std::string> unknown;  // window text, in phrase order, repeats kept
  PhraseWords words(c.st, phrase);
  while (words.next()) {
    const std::string_view word = words.word();
    if (WORDLEN(c.st, word) <= 0) continue;
    int LMIN = 0, LMAX = 0;
    if (!MIMA(c.ws, c.st, word, LMIN, LMAX)) continue;
    const std::string_view stem = word.substr(0, LMIN);
    if (!ORFO(c.ws, stem)) unknown.push_back(text::cp866_to_cp1251(stem));
  }

  for (std::size_t first = 0; first < unknown.size(); first += kStemsPerQuestion) {
    const std::size_t last = std::min(unknown.size(), first + kStemsPerQuestion);
    if (!c.ui.yes_no(spelling_question(unknown, first, last))) return false;
  }
  return true;
}

}  // namespace vorna
