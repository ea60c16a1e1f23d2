// The word array of one sentence: its own stems, their triad associations and
// the word-pair marks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "analysis/analysis_state.h"
#include "base/context.h"

namespace vorna {

struct StemBounds {
  int LMIN = 0;
  int LMAX = 0;
};

// Adds one word (or merges it into the entry of the same stem) with weight
// a.IVES, which it may lower for a homonym. False when the word has no stem or
// the array is full (the full-array box is then owed: a.untold_array_full
// counts it, and the caller shows array_full_message() for each).
bool SBORMAS(Context& c, AnalysisState& a, std::string_view word, bool whole_word,
             std::optional<StemBounds> bounds = std::nullopt);
const std::string& array_full_message();  // CP1251
// Adds the word and, in conversation mode, its triad associations.
void FTRIAD(Context& c, AnalysisState& a, std::string_view word, bool whole_word);
// Updates the pair marks st.MPAR for a stem. Leaves PARW selected, order 2.
void FPARW(table::Workspace& ws, ProgramState& st, std::string_view stem);
// The two words of word pair `record` of PARW (blanks trimmed). Leaves PARW
// selected.
struct PairWords {
  std::string WORDA;
  std::string WORDB;
};
PairWords pair_words(table::Workspace& ws, long record);
// Weight correction of the relation letter of the current TRIAD record.
long FVES(table::Workspace& ws);

}  // namespace vorna
