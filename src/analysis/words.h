// What counts as a word, a word's stem, and the comparison of two words by
// their stems. Text is CP866 upper case. Positions are 1-based.
#pragma once

#include <string_view>

#include "table/workspace.h"
#include "base/program_state.h"

namespace vorna {

// Position of the first SRAZD separator at or after `start`; length + 1 when none.
int RAZDEL(const ProgramState& st, std::string_view text, int start);
// Significant length of a word; 0 means the word is too short to matter.
int WORDLEN(const ProgramState& st, std::string_view word);
// Stem bounds of a word (surrounding blanks ignored): from WORDL first, by the
// letter rules otherwise. False with (0, 0) when the word has no stem.
bool MIMA(table::Workspace& ws, const ProgramState& st, std::string_view word, int& LMIN, int& LMAX);
// Stem length that WORDL gives for a trimmed word of 3+ letters, or 0.
// Restores the caller's selected table.
int FWORDL(table::Workspace& ws, std::string_view word);
// Length of the listed prefix (PRIST) that the word begins with, sought by ever
// shorter beginnings of the word down to two letters: the first hit decides.
// 0 when none is listed. Leaves PRIST selected.
std::size_t listed_prefix_length(table::Workspace& ws, std::string_view word);
// 0 no match; 1 match with a stem not fixed; 3 both fixed; plus IVESKOR.
// A bound of 0 or less means: work the bounds out with MIMA.
int SRAVSL(table::Workspace& ws, const ProgramState& st, std::string_view word1, int min1, int max1,
           std::string_view word2, int min2, int max2);

// The word-splitting loop every caller walks a phrase with: each piece runs
// from the position after the previous separator up to the next separator
// (RAZDEL). Two adjacent separators give an empty piece; a separator in the
// last position ends the walk without an empty piece after it.
// REQUIRES: `st` and the phrase outlive the walker.
class PhraseWords {
 public:
  PhraseWords(const ProgramState& st, std::string_view phrase) : st_(st), phrase_(phrase) {}
  // Moves to the next piece; false when the phrase is used up.
  bool next();
  std::string_view word() const { return word_; }
  // The separator that ends the piece; none when the piece reaches the end.
  bool has_separator() const { return end_ <= static_cast<int>(phrase_.size()); }
  char separator() const { return has_separator() ? phrase_[end_ - 1] : '\0'; }

 private:
  const ProgramState& st_;
  std::string_view phrase_;
  std::string_view word_;
  int start_ = 1;
  int end_ = 0;
};

// The text without surrounding spaces (only spaces: tabs belong to words).
std::string_view trim_spaces(std::string_view s);

}  // namespace vorna
