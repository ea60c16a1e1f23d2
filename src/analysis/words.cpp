// Words, stems and the comparison of two words by their stems.
#include "analysis/words.h"

#include <algorithm>

#include "analysis/cp866_words.h"
#include "table/keep_selection.h"
#include "text/codepage.h"

namespace vorna {

using analysis_detail::cp866_words;
using text::begins_with;

std::string_view trim_spaces(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

int RAZDEL(const ProgramState& st, std::string_view text, int start) {
  const int length = static_cast<int>(text.size());
  for (int i = std::max(start, 1); i <= length; ++i) {
    if (st.SRAZD.find(text[i - 1]) != std::string::npos) return i;
  }
  return length + 1;
}

bool PhraseWords::next() {
  if (end_ >= static_cast<int>(phrase_.size())) return false;
  end_ = RAZDEL(st_, phrase_, start_);
  word_ = phrase_.substr(start_ - 1, end_ - start_);
  start_ = end_ + 1;
  return true;
}

int WORDLEN(const ProgramState& st, std::string_view word) {
  const auto& w = cp866_words();
  if (begins_with(word, w.TY) || begins_with(word, w.ON)) return 2;
  // Length x 0.7 rounded half up, in integers so that no length sits on a
  // floating-point edge.
  const int r = (7 * static_cast<int>(word.size()) + 5) / 10;
  // "ОНА" begins with "ОН" and "ТЫ" returned above; the list stays complete
  // so the rule reads as one test.
  const bool pronoun = begins_with(word, w.YA) || begins_with(word, w.TY) ||
                       begins_with(word, w.ON) || begins_with(word, w.ONA);
  if (!pronoun && r < st.LWORDMIN) return 0;
  return r;
}

std::size_t listed_prefix_length(table::Workspace& ws, std::string_view word) {
  ws.select("PRIST");
  for (std::size_t n = word.size(); n >= 2; --n) {
    ws.seek(word.substr(0, n));
    if (ws.found()) return text::trim_right_spaces(ws.str("PRIST")).size();
  }
  return 0;
}

int FWORDL(table::Workspace& ws, std::string_view word) {
  table::KeepSelection keep(ws);
  const std::string_view key = word.substr(0, 3);
  const long long length = static_cast<long long>(word.size());
  long long result = 0;
  ws.select("WORDL");
  const int word_field = ws.field_number("WORD"), len_field = ws.field_number("LEN");
  ws.seek(key);
  while (!ws.eof()) {
    // Read in place: MIMA asks this for every word it is given, thousands of
    // times a turn.
    const std::string_view listed = ws.field_view(word_field);
    if (!begins_with(listed, key)) break;
    const long long len = table::stored_number(ws.field_view(len_field));
    // Only a listed beginning of the word counts, never a longer listed word.
    if (len > result && begins_with(word, text::trim_right_spaces(listed))) {
      result = std::min(len, length);
    }
    ws.skip(1);
  }
  return static_cast<int>(result);
}

bool MIMA(table::Workspace& ws, const ProgramState& st, std::string_view word, int& LMIN, int& LMAX) {
  const auto& w = cp866_words();
  word = trim_spaces(word);
  const int L = static_cast<int>(word.size());
  LMIN = LMAX = 0;
  if (L > 2) {
    LMIN = LMAX = FWORDL(ws, word);
    if (LMIN != 0) return true;
  } else if (begins_with(word, w.YA) || begins_with(word, w.TY) || begins_with(word, w.ON) ||
             begins_with(word, w.YAD) || begins_with(word, w.AD)) {
    LMIN = LMAX = L;
    return true;
  }

  int vowels = 0;
  for (unsigned char ch : word) vowels += w.vowel[ch] ? 1 : 0;

  LMAX = std::min(WORDLEN(st, word), 6);
  if (LMAX <= 0) {
    LMIN = LMAX = 0;
    return false;
  }
  if (vowels == 1) {
    LMIN = LMAX = std::min(L, 6);
    return true;
  }
  if (L <= 4) {
    LMIN = vowels > 1 ? 3 : L;
  } else if (L == 5) {
    LMIN = 4;
  } else if (L <= 7) {
    LMIN = 5;
  } else {
    LMIN = 6;
  }
  LMAX = std::max(LMAX, LMIN);
  // A short stem takes in the consonant that follows it.
  if (LMAX < L && LMAX <= 4 && !w.vowel[static_cast<unsigned char>(word[LMAX])]) {
    ++LMAX;
    ++LMIN;
  }
  return true;
}

int SRAVSL(table::Workspace& ws, const ProgramState& st, std::string_view word1, int min1, int max1,
           std::string_view word2, int min2, int max2) {
  if (min1 <= 0 && !MIMA(ws, st, word1, min1, max1)) min1 = max1 = 0;
  if (min2 <= 0 && !MIMA(ws, st, word2, min2, max2)) min2 = max2 = 0;
  const bool fixed1 = min1 == max1;
  const bool fixed2 = min2 == max2;

  int length;
  if (fixed1 && fixed2) {
    length = std::max(min1, min2);
  } else if (fixed2) {
    length = std::max(min1 - 1, min2);
  } else if (fixed1) {
    length = std::max(min2 - 1, min1);
  } else {
    length = std::min(min1, min2);
    length = std::min(length, std::min(max1, max2));
  }

  if (length > 2 || fixed1 || fixed2) {
    // Words shorter than the length take part whole; padded field values
    // are compared with their blanks.
    const auto n = static_cast<std::size_t>(std::max(length, 0));
    if (word1.substr(0, n) == word2.substr(0, n)) {
      return (fixed1 && fixed2 ? 3 : 1) + st.IVESKOR;
    }
  }
  return 0;
}

}  // namespace vorna
