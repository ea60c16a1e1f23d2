// PREF1 / PREF2 / FZAPVES: the weighting over the reference lists.
#include "engine/reference_weighting.h"

#include <algorithm>
#include <cstdint>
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
  if (a.IOTV == Direction::kOutgoing) IREZVES = s.OCVIH == 0 ? 0.0 : IREZVES / s.OCVIH;
  return IREZVES;
}

// The rest of reference_gain, from the stem's part: divided by the use count
// and again for a sentence among the last 100 stored; a positive gain below 1
// counts as 1.
long long gain_of(double IREZVES, long KOLISP, bool recent) {
  if (KOLISP > 0) IREZVES /= 2.0 * KOLISP + 1;
  if (recent) IREZVES /= 10;
  if (IREZVES > 0 && IREZVES < 1) IREZVES = 1;
  return IREZVES > 0 ? static_cast<long long>(IREZVES) : 0;
}

// The sentences numbered above this are the last 100 stored.
long recent_from(const ProgramState& st) { return st.LASTNAC - 100; }

// A stem's gains for the common use counts, worked out once for all of the
// stem's references instead of a division or two for each; the same
// arithmetic, so the same numbers.
class StemGains {
 public:
  explicit StemGains(double stem) : stem_(stem) {
    if (!(stem > 0)) return;
    for (unsigned long k = 0; k < kCounts; ++k) {
      by_count_[0][k] = gain_of(stem, static_cast<long>(k), false);
      by_count_[1][k] = gain_of(stem, static_cast<long>(k), true);
    }
  }
  double stem() const { return stem_; }
  long long operator()(long KOLISP, bool recent) const {
    const unsigned long k = static_cast<unsigned long>(KOLISP);  // a negative count is not in the table
    if (k < kCounts) return by_count_[recent ? 1 : 0][k];
    return gain_of(stem_, KOLISP, recent);
  }

 private:
  static constexpr unsigned long kCounts = 16;
  double stem_;
  long long by_count_[2][kCounts] = {};
};

// Which entry and prefix a weight comes from, for the gain listener.
struct GainSource {
  std::string_view entry, looked_up;
  bool whole_word = false;
};

// Tells the listener of a gain; kept out of the weighting's loop, which runs
// for every reference of a turn while the listener is there only in the
// quality tool.
[[gnu::cold, gnu::noinline]] void tell_gain(const ProgramState& st, const AnalysisState& a, long PSENT,
                                             long long gain, long KOLISP, const GainSource& from) {
  st.on_weight_gain({PSENT, gain, from.entry, from.looked_up, a.IVES, from.whole_word,
                     a.IOTV == Direction::kOutgoing, KOLISP});
}

// Weights the sentences of one stem's references, in their order. `gains`
// is the stem's StemGains.
void add_weights(Context& c, const AnalysisState& a, const StemGains& gains, const std::int32_t* sentences,
                 std::size_t n, const GainSource& from) {
  auto& st = c.st;
  // Nothing divides a gain of 0 or less into a positive one.
  if (!(gains.stem() > 0)) return;
  const long last = st.LASTNAC;
  // Sentences learned in this run have no weight and excluded ones never
  // gain: raise() settles both before a gain is worked out.
  const UseCounts::View counts = st.use_counts.all(c.ws, last);
  const auto count_of = [counts](long s) { return counts.of(s); };
  const long recent = recent_from(st);
  const auto gain = [&](long s) { return gains(count_of(s), s > recent); };
  if (!st.on_weight_gain) {
    st.weights.raise(sentences, n, last, gain, [](long, long long) {});
    return;
  }
  st.weights.raise(sentences, n, last, gain,
                   [&](long s, long long g) { tell_gain(st, a, s, g, count_of(s), from); });
}

}  // namespace

long long reference_gain(const ProgramState& st, const AnalysisState& a, long sentence, int LPARW,
                         long KOLISP) {
  return gain_of(stem_gain(st, a, LPARW), KOLISP, sentence > recent_from(st));
}

bool FZAPVES(Context& c, const AnalysisState& a, std::string_view slot, int LPARW) {
  if (is_empty_slot(slot)) return true;
  const std::int32_t sentence = static_cast<std::int32_t>(NUMNSENT(slot));
  add_weights(c, a, StemGains(stem_gain(c.st, a, LPARW)), &sentence, 1, {});
  return false;
}

namespace {

// The scan of PREF2 over REF. With `weigh` false it adds no weight and walks
// no REFC chain, and so stops exactly where the weighting would: the same
// seeks, the same SRAVSL tests, the same stop at the first list that ends in
// REF. Where it stopped is what DOBREF looks at first.
ReferenceStop scan_references(Context& c, const AnalysisState& a, std::string_view PPARW, int LMIN, int LMAX,
                     int KOLF, bool weigh, bool whole_word) {
  const int top = std::min<int>(LMAX, static_cast<int>(PPARW.size()));
  if (top < LMIN || top < 1) return {};
  ReferenceScan scan(c, weigh ? KOLF : ReferenceScan::kNoChains);
  for (int I = top; I >= LMIN && I >= 1; --I) {
    const std::string_view PARW = PPARW.substr(0, I);
    const StemGains gains(weigh ? stem_gain(c.st, a, I) : 0.0);
    const GainSource from{PPARW, PARW, whole_word};
    const auto add = [&](const std::int32_t* sentences, std::size_t n) {
      add_weights(c, a, gains, sentences, n, from);
    };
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
      if (!scan.continues()) return scan.stop();
      if (weigh) scan.walk_chain(PARW, add);
    }
    if (found && !c.st.IDOB) break;
  }
  return scan.stop();
}

}  // namespace

void PREF2(Context& c, const AnalysisState& a, std::string_view PPARW, int LMIN, int LMAX,
           int KOLF) {
  scan_references(c, a, PPARW, LMIN, LMAX, KOLF, true, false);
}

void PREF1(Context& c, const AnalysisState& a, std::string_view PARW, int LMIN, int LMAX,
           bool ITYP) {
  // An import ends the program and the weight table is never saved, so the
  // weights an import would add are never read; walking every chain of every
  // stem for them made an import slow down as its lists grew. What the
  // weighting leaves behind that does matter is REF's position: DOBREF takes
  // the record it stands on when the word is the stem's own, and with the
  // same word listed twice (two copies learning one new word at once) that
  // can be another record than its seek would find. The scan without weights
  // stops where the weighting would, so the references come out the same.
  // PREF2 in a conversation, telling the listener ITYP.
  const bool weigh = !engine_detail::in_import_mode(c.st);
  const ReferenceStop stopped = scan_references(c, a, PARW, LMIN, LMAX, c.st.KOLF, weigh, ITYP);
  if (c.st.IDOB && ITYP && a.IOTV == Direction::kIncoming && a.LASTSENT > 0 && LMIN > 0)
    DOBREF(c, PARW.substr(0, std::min<std::size_t>(LMIN, PARW.size())), a.LASTSENT, stopped);
}

}  // namespace vorna
