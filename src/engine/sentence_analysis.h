// The analysis and learning of one sentence (DIFSENT): the sentence-level
// routine of the engine. It walks the words of a phrase through the
// word-level routines of src/analysis (stems, spelling, endings, homonyms,
// triads), decides whether the phrase is learned, stores it, and weights the
// stored sentences by its stems. Used by the turn (engine.h) and the imports.
//
// REQUIRES: the base is open for a conversation (see engine.h).
#pragma once

#include <string>
#include <string_view>

#include "analysis/analysis_state.h"
#include "base/context.h"

namespace vorna {

// Analysis and learning of one sentence.
//   SENTIN: CP866 upper case, trimmed by the caller.
//   IOTV:   direction: kIncoming (user or imported phrase) or kOutgoing
//           (the program's own phrase, never learned).
// Reads st.IDIAL (the ending step, the short-phrase warning and the masculine
// first-person rule run in conversation mode only) and st.SENTINMAL, the body
// stored when the phrase is learned: callers set it (OTVETVORNA does; the
// imports set it to the phrase as read). Sets st.IDOB and st.POLCHEL; st.IOTV is left
// as it was (the mark of this analysis is its own).
// Learning needs 13+ characters in conversation mode, no masculine first
// person, and st.sent_writable; the body is scrambled when KOD is "ZAKOD".
// A phrase whose text already stands in the base (a twin, twin_key of
// SENTINMAL) is not stored: a.refusal says kTwin, IDOB stays set and the
// weighting runs as for a learned phrase, so the answer is unchanged.
// Every stem of the word array then weights the stored sentences (PREF1).
// `out`, when given, receives the analysis state (word array, LASTSENT).
// The base is full (kSentenceCeiling sentences) and a phrase that would be
// learned is not stored: a.refusal says kBaseFull, and in conversation mode
// the user is told once a run (base_full_message()).
const std::string& base_full_message();  // CP1251
// A phrase holding a word of the stop list (st.stop_list) is not stored:
// a.refusal says kStopWord, and in conversation mode the user is told at
// every such phrase (stop_word_message()).
const std::string& stop_word_message();  // CP1251

void DIFSENT(Context& c, std::string_view SENTIN, Direction IOTV,
             AnalysisState* out = nullptr);

}  // namespace vorna
