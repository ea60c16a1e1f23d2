// Reference weighting: every stem of an analysed sentence adds weight to the
// stored sentences that contain it, found through its reference list; a
// learned sentence is recorded under the minimal stems of its own words.
//
// The lists themselves (REF and REFC, what a slot holds, how a reference is
// added) belong to the knowledge base: base/reference_lists.h. This is the
// arithmetic of the weighting and the rule of which lists a stem reaches.
#pragma once

#include <string_view>

#include "analysis/analysis_state.h"
#include "base/context.h"
#include "base/reference_lists.h"

namespace vorna {

// Weight that one reference adds (INT of IREZVES; 0 when nothing is added):
// 2 × ISENT × (IVES + IVESDL when the match is 6+ characters), divided by
// OCVIH for the program's own phrase (0 divisor: 0), by 2 × KOLISP + 1 for a
// used sentence, by 10 for one of the last hundred sentences of LASTNAC; a
// positive value below 1 counts as 1. Pure; FZAPVES applies it.
long long reference_gain(const ProgramState& st, const AnalysisState& a, long sentence,
                         int LPARW, long KOLISP);

// Weights the sentence one slot of a reference list names, as the lists hand
// it over (ReferenceScan). True when the slot is empty. Sentences above
// LASTNAC and sentences of negative weight never gain.
bool FZAPVES(Context& c, const AnalysisState& a, std::string_view slot, int LPARW);

// The weighting of one stem: prefixes of PPARW from LMAX down to LMIN, each
// soft-sought in REF; every matching REF record and its REFC chain is weighted.
// A phrase not being learned (st.IDOB false) stops at the longest prefix that
// matched; the search ends at the first REF record without continuation.
void PREF2(Context& c, const AnalysisState& a, std::string_view PPARW, int LMIN, int LMAX,
           int KOLF);

// PREF2, then, for a whole word of a learned user or imported phrase that was
// stored (a.LASTSENT > 0), DOBREF of its first LMIN characters.
// In the import modes (IDIAL kBaseImport, kTextImport) no weight is added: REF is only
// scanned as PREF2 would scan it, and DOBREF takes the record where that scan
// stopped, so it records exactly the same references.
void PREF1(Context& c, const AnalysisState& a, std::string_view PARW, int LMIN, int LMAX,
           bool ITYP);

}  // namespace vorna
