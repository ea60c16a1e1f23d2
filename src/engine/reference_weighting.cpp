// PREF1 / PREF2 / FZAPVES: the weighting over the reference lists.
#include "engine/reference_weighting.h"

#include <algorithm>
#include <string>

#include "analysis/words.h"
#include "base/sentence_store.h"
#include "engine/cue_words.h"

namespace vorna {
namespace {

using engine_detail::cue_words;

// The part of a reference's gain that is the same for every reference of
// one stem: 2 × ISENT × (IVES + IVESDL for a match of 6+ characters), divided
// by OCVIH for the program's own phrase.
double stem_gain(const ProgramState& st, const AnalysisState& a, int LPARW) {
  const auto& s = st.settings;
  double IREZVES = 2.0 * st.ISENT * static_cast<double>(a.IVES + (LPARW >= 6 ? s.IVESDL : 0));
  if (a.IOTV == cue_words().vyx) IREZVES = s.OCVIH == 0 ? 0.0 : IREZVES / s.OCVIH;
  return IREZVES;
}

// The rest of reference_gain, from the stem's part.
long long sentence_gain(const ProgramState& st, double IREZVES, long sentence, long KOLISP) {
  if (KOLISP > 0) IREZVES /= 2.0 * KOLISP + 1;
  if (sentence > st.LASTNAC - 100) IREZVES /= 10;
  if (IREZVES > 0 && IREZVES < 1) IREZVES = 1;
  return IREZVES > 0 ? static_cast<long long>(IREZVES) : 0;
}

// Which entry and prefix a weight comes from, for the gain listener.
struct GainSource {
  std::string_view entry, looked_up;
  bool whole_word = false;
};

// Tells the listener of a gain; kept out of add_weight's body, which runs for
// every reference of a turn while the listener is there only in the quality
// tool.
[[gnu::cold, gnu::noinline]] void tell_gain(const ProgramState& st, const AnalysisState& a, long PSENT,
                                             long long gain, long KOLISP, const GainSource& from) {
  st.on_weight_gain({PSENT, gain, from.entry, from.looked_up, a.IVES, from.whole_word,
                     a.IOTV == cue_words().vyx, KOLISP});
}

// Weights sentence PSENT of a reference list, `stem` being stem_gain().
void add_weight(Context& c, const AnalysisState& a, double stem, long PSENT, const GainSource& from) {
  auto& st = c.st;
  // Nothing divides a gain of 0 or less into a positive one.
  if (!(stem > 0)) return;
  // Sentences learned in this run have no weight; excluded ones never gain.
  // Both are settled before the use count is looked at.
  if (PSENT < 1 || PSENT > st.LASTNAC) return;
  const long long current = st.weights.FSENTR(PSENT);
  if (current < 0) return;
  const long KOLISP = st.use_counts.read(c.ws, PSENT, st.LASTNAC);
  const long long gain = sentence_gain(st, stem, PSENT, KOLISP);
  if (gain <= 0) return;
  st.weights.FSENTW(PSENT, current + gain);
  if (st.on_weight_gain) [[unlikely]]
    tell_gain(st, a, PSENT, gain, KOLISP, from);
}

}  // namespace

long long reference_gain(const ProgramState& st, const AnalysisState& a, long sentence, int LPARW,
                         long KOLISP) {
  return sentence_gain(st, stem_gain(st, a, LPARW), sentence, KOLISP);
}

bool FZAPVES(Context& c, const AnalysisState& a, int IOD, int LPARW) {
  const std::string slot = c.ws.str(slot_name(IOD));
  if (is_empty_slot(slot)) return true;
  add_weight(c, a, stem_gain(c.st, a, LPARW), NUMNSENT(slot), {});
  return false;
}

namespace {

// The scan of PREF2 over REF. With `weigh` false it adds no weight and walks
// no REFC chain, and so moves REF exactly as the weighting would: the same
// seeks, the same SRAVSL tests, the same stop at the first list that ends in
// REF. Where the scan leaves REF is what DOBREF looks at first.
void scan_references(Context& c, const AnalysisState& a, std::string_view PPARW, int LMIN, int LMAX,
                     int KOLF, bool weigh, bool whole_word) {
  const int top = std::min<int>(LMAX, static_cast<int>(PPARW.size()));
  if (top < LMIN || top < 1) return;
  ReferenceScan scan(c, weigh ? KOLF : ReferenceScan::kNoChains);
  for (int I = top; I >= LMIN && I >= 1; --I) {
    const std::string_view PARW = PPARW.substr(0, I);
    const double stem = weigh ? stem_gain(c.st, a, I) : 0.0;
    const GainSource from{PPARW, PARW, whole_word};
    const auto add = [&](long sentence) { add_weight(c, a, stem, sentence, from); };
    bool found = false;
    for (scan.seek(PARW); !scan.at_end(); scan.next()) {
      const std::string_view word = scan.word();
      const int wl = static_cast<int>(word.size());
      if (SRAVSL(c.ws, c.st, word, wl, wl, PARW, LMIN, I) <= 0) break;
      if (weigh) scan.for_each_listed(add);
      found = true;
      // A list that ends in REF ends the whole search for this stem: neither
      // the REF words after it nor shorter prefixes are weighted. Only lists
      // with a continuation let the scan go on to the next REF word.
      if (!scan.continues()) return;
      if (weigh) scan.walk_chain(PARW, add);
    }
    if (found && !c.st.IDOB) break;
  }
}

}  // namespace

bool PREF2(Context& c, const AnalysisState& a, std::string_view PPARW, int LMIN, int LMAX,
           int KOLF) {
  scan_references(c, a, PPARW, LMIN, LMAX, KOLF, true, false);
  return true;
}

bool PREF1(Context& c, const AnalysisState& a, std::string_view PARW, int LMIN, int LMAX,
           bool ITYP) {
  // An import ends the program and the weight table is never saved, so the
  // weights an import would add are never read; walking every chain of every
  // stem for them made an import slow down as its lists grew. What the
  // weighting leaves behind that does matter is REF's position: DOBREF takes
  // the record it stands on when the word is the stem's own, and with the
  // same word listed twice (two copies learning one new word at once) that
  // can be another record than its seek would find. The scan without weights
  // leaves REF where the weighting would, so the references come out the same.
  if (engine_detail::in_import_mode(c.st))
    scan_references(c, a, PARW, LMIN, LMAX, c.st.KOLF, false, ITYP);
  else
    scan_references(c, a, PARW, LMIN, LMAX, c.st.KOLF, true, ITYP);  // PREF2, telling the listener ITYP
  if (c.st.IDOB && ITYP && a.IOTV == cue_words().vx && a.LASTSENT > 0 && LMIN > 0)
    DOBREF(c, PARW.substr(0, std::min<std::size_t>(LMIN, PARW.size())), a.LASTSENT);
  return true;
}

}  // namespace vorna
