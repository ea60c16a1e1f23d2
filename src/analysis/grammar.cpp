// Word endings, the grammatical gender of a phrase, homonyms.
#include "analysis/grammar.h"

#include <algorithm>

#include "analysis/cp866_words.h"
#include "analysis/words.h"
#include "table/keep_selection.h"
#include "text/codepage.h"

namespace vorna {

using analysis_detail::cp866_words;
using text::begins_with;
using text::ends_with;

void OKON(table::Workspace& ws, std::string_view word, std::string& cls, long& bonus) {
  cls.clear();
  bonus = 0;
  const int area = ws.current_area();
  ws.select("OKON");
  for (std::size_t n = 5; n >= 2; --n) {
    const std::string_view ending = word.substr(word.size() - std::min(n, word.size()));
    ws.seek(ending);
    if (ws.eof()) continue;
    if (trim_spaces(ws.str("OK")) == ending) {
      // Fields joined at their stored widths: the callers read the class by
      // letter position (class in 1-2, case in 3, gender in 4).
      cls = ws.str("TYP") + ws.str("PAD") + ws.str("ROD") + ws.str("CHI");
      bonus = static_cast<long>(ws.num("IVESOK"));
      return;  // OKON stays selected on a match
    }
  }
  ws.select_area(area);
  cls = cp866_words().SU;
}

namespace {

bool ends_with_any(std::string_view word, const auto& endings) {
  return std::any_of(std::begin(endings), std::end(endings),
                     [&](const std::string& e) { return ends_with(word, e); });
}

// The mark that a pronoun candidate followed by the next candidate gives;
// null when no rule holds (the rules are tried in their fixed order).
const std::string* gender_of_pair(std::string_view pronoun, std::string_view next) {
  const auto& w = cp866_words();
  if (begins_with(pronoun, w.YA)) {
    if (begins_with(next, w.ZHENSHCHINA)) return &w.ZH1;
    // Before the endings: МУЖЧИНА ends in "НА".
    if (begins_with(next, w.MUZHCHINA)) return &w.M1;
    if (ends_with_any(next, w.feminine2)) return &w.ZH1;
    if (ends_with_any(next, w.feminine3)) return &w.ZH1;
    if (ends_with(next, w.IST)) return &w.M1;
    if (ends_with_any(next, w.masculine2)) return &w.M1;
  } else if (begins_with(pronoun, w.TY)) {
    if (ends_with_any(next, w.feminine2)) return &w.ZH2;
    if (ends_with_any(next, w.feminine3)) return &w.ZH2;
    if (ends_with_any(next, w.masculine2)) return &w.M2;
  }
  return nullptr;
}

}  // namespace

std::string POLFRAZ(const ProgramState& st, std::string_view phrase) {
  const auto& w = cp866_words();
  // Only neighbouring candidates are ever compared, so the walk keeps the
  // previous candidate instead of a list: a phrase may have any number of
  // candidate words and each one is still paired with the next.
  std::string_view previous;
  bool have_previous = false;
  PhraseWords words(st, phrase);
  while (words.next()) {
    if (words.has_separator() && words.separator() == '/') break;
    const std::string_view word = words.word();
    if (!(word.size() > 3 || begins_with(word, w.YA) || begins_with(word, w.TY))) continue;
    if (have_previous) {
      if (const std::string* mark = gender_of_pair(previous, word)) return *mark;
    }
    previous = word;
    have_previous = true;
  }
  return w.UNDETERMINED;
}

bool FOMON(table::Workspace& ws, const ProgramState& st, std::string_view stem, int LMIN, int LMAX) {
  table::KeepSelection keep(ws);
  ws.select("OMON");
  const int word_field = ws.field_number("WORD");
  ws.seek(stem);
  while (!ws.eof()) {
    // In place: SRAVSL moves only WORDL, never OMON.
    const std::string_view listed = ws.field_view(word_field);
    if (!begins_with(listed, stem)) break;
    if (SRAVSL(ws, st, stem, LMIN, LMAX, listed, 0, 0) > 0) return true;
    ws.skip(1);
  }
  return false;
}

}  // namespace vorna
