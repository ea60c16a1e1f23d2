// Reference weighting: every stem of an analysed sentence adds weight to the
// stored sentences that contain it, found through its reference list; a
// learned sentence is recorded under the minimal stems of its own words.
//
// A reference list is the REF record of a stem (WORD, NSENT01, NSENT02, NREC)
// followed by a chain of REFC records (NSENT01..NSENTkk, kk = st.KOLF, and
// NREC) linked by record number. Slots fill in order; "  " marks an empty
// slot or the end of the chain.
//
// Packed numbers. Slots and links hold two-byte packed numbers (STRNSENT):
// 8224 packs to "  " (the empty mark) and numbers above 65535 wrap. Neither is
// ever written:
//   - a sentence whose number is not packable() gets no reference at all;
//   - when the next REFC record would be number 8224, a blank filler record
//     is appended first, so the new record (and the link to it) is 8225;
//   - REFC never grows past 65535 records: a reference that would need a new
//     record beyond that is not recorded.
//
// Writes are made under record locks with the retries of RLOCK_WAIT. A new
// REFC record is appended and filled first and linked afterwards, with its
// actual record number, so a refused append never leaves a link to a record
// that does not exist (a later append by anyone would otherwise be chained
// into this list); a refused link leaves the new record outside the chain.
#pragma once

#include <string_view>

#include "analysis/analysis_state.h"
#include "base/context.h"

namespace vorna {

// Weight that one reference adds (INT of IREZVES; 0 when nothing is added):
// 2 × ISENT × (IVES + IVESDL when the match is 6+ characters), divided by
// OCVIH for the program's own phrase (0 divisor: 0), by 2 × KOLISP + 1 for a
// used sentence, by 10 for one of the last hundred sentences of LASTNAC; a
// positive value below 1 counts as 1. Pure; FZAPVES applies it.
long long reference_gain(const ProgramState& st, const AnalysisState& a, long sentence,
                         int LPARW, long KOLISP);

// Weights the sentence in slot NSENT<IOD> of the current record of the
// current table (REF or REFC). True when the slot is empty. Sentences above
// LASTNAC and sentences of negative weight never gain.
// Leaves the current table and its position as they were.
bool FZAPVES(Context& c, const AnalysisState& a, int IOD, int LPARW);

// The weighting of one stem: prefixes of PPARW from LMAX down to LMIN, each
// soft-sought in REF; every matching REF record and its REFC chain is weighted.
// A phrase not being learned (st.IDOB false) stops at the longest prefix that
// matched; the search ends at the first REF record without continuation.
// Leaves REF current, positioned where the scan stopped.
bool PREF2(Context& c, const AnalysisState& a, std::string_view PPARW, int LMIN, int LMAX,
           int KOLF);

// PREF2, then, for a whole word of a learned user or imported phrase that was
// stored (a.LASTSENT > 0), DOBREF of its first LMIN characters. Always true.
// In the import modes (IDIAL "OBAZ", "OTEXT") no weight is added: REF is only
// moved as PREF2 would move it, so DOBREF records exactly the same references.
bool PREF1(Context& c, const AnalysisState& a, std::string_view PARW, int LMIN, int LMAX,
           bool ITYP);

// Records NOMSENT in the reference list of PTRIMW (creating the list, filling
// the first empty slot, or extending the chain). True when it was recorded.
// Selects REF and REFC; leaves REFC or REF current.
bool DOBREF(Context& c, std::string_view PTRIMW, long NOMSENT);

// Appends a record to the current table (REF or REFC) with NOMSENT in NSENT01
// and, when the table has a WORD field, PTRIMW in it. Returns the new record's
// number, or 0 when nothing was written (append or lock refused, NOMSENT not
// packable). For REFC, takes the filler and the 65535 limit above into account.
long APPENDREF(Context& c, std::string_view PTRIMW, long NOMSENT);

}  // namespace vorna
