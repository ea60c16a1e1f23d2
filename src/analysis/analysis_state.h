// The analysis state of one sentence: the word array (stems, weights, stem
// bounds, whole-word flags) and the values the routines of the analysis hand
// each other while that sentence is analysed. Created anew for every sentence.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "base/modes.h"

namespace vorna {

struct AnalysisState {
  int IMASL = 0;                  // entries 1..IMASL in use (stored 0-based)
  std::vector<std::string> MASL;  // stem of each entry (CP866)
  std::vector<long> MVES;         // weight of each entry
  std::vector<int> MASLMIN, MASLMAX;
  std::vector<char> MTYP;         // whole-word flag
  long IVES = 0;                  // weight of the next word added (SBORMAS may lower it)
  long IVESDOB = 0;               // ending bonus of the current word
  Direction IOTV = Direction::kIncoming;  // whose sentence this is
  long LASTSENT = 0;              // sentence stored by this analysis; 0 when none
  // Why a phrase that the learning rules let through was still not stored:
  // the base holds the most sentences a reference can name, or the phrase
  // holds a word of the stop list, or a sentence with the same text (a twin,
  // see base/sentence_twins.h) already stands in the base.
  enum class Refusal { kNone, kBaseFull, kStopWord, kTwin } refusal = Refusal::kNone;
  // Full-array boxes SBORMAS owes the user: the analysis shows them once it
  // holds no index (another copy may be waiting on it).
  int untold_array_full = 0;

  // Where each stem text stands in MASL, so that SBORMAS finds the entry to
  // merge into without comparing against every entry. Kept by SBORMAS alone;
  // a position at or past IMASL, or whose MASL text differs, is stale and
  // ignored, so resetting IMASL is enough to start a fresh array.
  std::unordered_map<std::string, int> entry_of_stem;
};

}  // namespace vorna
