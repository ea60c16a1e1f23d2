// The word array of a sentence: its own stems, the stems the triads associate
// with them, and the marks of the word pairs.
#include "analysis/associations.h"

#include <algorithm>
#include <unordered_map>

#include "analysis/cp866_words.h"
#include "analysis/grammar.h"
#include "analysis/words.h"
#include "scramble/scrambler.h"
#include "text/codepage.h"

namespace vorna {

using text::operator""_1251;

namespace {

// Makes room for entry `n` (0-based) in every parallel array; the engine may
// hand over arrays already sized to KASL or empty ones.
void make_room(AnalysisState& a, std::size_t n) {
  if (a.MASL.size() <= n) a.MASL.resize(n + 1);
  if (a.MVES.size() <= n) a.MVES.resize(n + 1);
  if (a.MASLMIN.size() <= n) a.MASLMIN.resize(n + 1);
  if (a.MASLMAX.size() <= n) a.MASLMAX.resize(n + 1);
  if (a.MTYP.size() <= n) a.MTYP.resize(n + 1);
}

// The first entry whose stem equals the first LMAX, LMAX - 1, ..., LMIN
// characters of `stem`, or -1. Every entry text is in the map at its own
// (first and only) position, so the least position over the lengths is the
// entry that a walk through the entries in order would meet first.
int first_entry_of(const AnalysisState& a, std::string_view stem, const StemBounds& b) {
  int first = -1;
  std::string key;
  for (int len = b.LMAX; len >= b.LMIN; --len) {
    key.assign(stem.substr(0, static_cast<std::size_t>(std::max(len, 0))));
    const auto it = a.entry_of_stem.find(key);
    if (it == a.entry_of_stem.end()) continue;
    const int i = it->second;
    // A position left from an earlier array of the same state.
    if (i >= a.IMASL || i >= static_cast<int>(a.MASL.size()) || a.MASL[i] != key) continue;
    if (first < 0 || i < first) first = i;
  }
  return first;
}

}  // namespace

const std::string& array_full_message() {
  static const std::string text = "НЕ ХВАТАЕТ РАЗМЕРНОСТИ МАССИВА MASL"_1251;
  return text;
}

bool SBORMAS(Context& c, AnalysisState& a, std::string_view word, bool whole_word,
             std::optional<StemBounds> bounds) {
  StemBounds b;
  if (bounds) {
    b = *bounds;
  } else if (!MIMA(c.ws, c.st, trim_spaces(word), b.LMIN, b.LMAX)) {
    return false;
  }
  const std::string_view stem = word.substr(0, static_cast<std::size_t>(std::max(b.LMAX, 0)));

  if (const int i = first_entry_of(a, stem, b); i >= 0) {
    a.MVES[i] += 2;
    if (a.IVES > a.MVES[i]) a.MVES[i] = a.IVES;
    if (whole_word) a.MTYP[i] = true;
    return true;
  }

  if (a.IMASL >= ProgramState::KASL) {
    ++a.untold_array_full;
    return false;
  }
  const auto n = static_cast<std::size_t>(a.IMASL);
  make_room(a, n);
  a.MASL[n] = std::string(stem);
  a.entry_of_stem[a.MASL[n]] = static_cast<int>(n);
  a.MASLMIN[n] = b.LMIN;
  a.MASLMAX[n] = b.LMAX;
  // The caller's weight stays lowered for its later words until it sets it
  // again: that is how a homonym also weakens what follows it.
  if (FOMON(c.ws, c.st, stem, b.LMIN, b.LMAX)) a.IVES -= c.st.settings.IOMON;
  a.MVES[n] = a.IVES;
  a.MTYP[n] = whole_word;
  ++a.IMASL;
  return true;
}

long FVES(table::Workspace& ws) {
  const auto& w = analysis_detail::cp866_words();
  // The TRIAD record current at this moment, whichever table is selected.
  const std::string relation = ws.str_of("TRIAD", "WORDS");
  if (relation.empty()) return 0;
  const char letter = relation[0];
  if (letter == w.rel_A) return 1;
  if (letter == w.rel_V || letter == w.rel_O || letter == w.rel_F) return -2;
  if (letter == w.rel_N) return -1;
  return 0;
}

PairWords pair_words(table::Workspace& ws, long record) {
  ws.select("PARW");
  ws.go_to(record);
  return {std::string(text::trim_right_spaces(ws.str("WORDA"))),
          std::string(text::trim_right_spaces(ws.str("WORDB")))};
}

void FPARW(table::Workspace& ws, ProgramState& st, std::string_view stem) {
  auto mark = [&ws, &st]() -> int& {
    const auto record = static_cast<std::size_t>(ws.recno());
    // PARW is read only here, so its records are those counted at start-up;
    // a record beyond them still gets a slot rather than a write out of range.
    if (st.MPAR.size() <= record) st.MPAR.resize(record + 1, 0);
    return st.MPAR[record];
  };
  ws.select("PARW");

  // Unlike the triad scans these pass over records that do not match and run
  // to the end of the keys that begin with the stem.
  // The words are read in place: SRAVSL moves only WORDL, never PARW.
  const int word1 = ws.field_number("WORD1"), word2 = ws.field_number("WORD2");
  ws.set_order(1);
  ws.seek(stem);
  while (!ws.eof()) {
    const std::string_view first = ws.field_view(word1);
    if (!text::begins_with(first, stem)) break;
    if (SRAVSL(ws, st, first, 0, 0, stem, 0, 0) > 0) mark() = 1;  // the pair starts over
    ws.skip(1);
  }

  ws.set_order(2);
  ws.seek(stem);
  while (!ws.eof()) {
    const std::string_view second = ws.field_view(word2);
    if (!text::begins_with(second, stem)) break;
    if (SRAVSL(ws, st, second, 0, 0, stem, 0, 0) > 0) ++mark();
    ws.skip(1);
  }
}

namespace {

enum class Side { A, B };

Side other(Side s) { return s == Side::A ? Side::B : Side::A; }

// The walks of FTRIAD over the triad table. Each walk starts on the current
// TRIAD record, tests the word on one side of each record against a target
// word, and adds the word on the other side of every record that matches; it
// stops at the first record that does not match.
class TriadWalker {
 public:
  TriadWalker(Context& c, AnalysisState& a) : c_(c), a_(a), ws_(c.ws) {}

  // WORDA as stored, or the plain form of WORDB padded to its width.
  std::string word_on(Side side) const {
    if (side == Side::A) return ws_.str("WORDA");
    return scramble::KODERTR(ws_.str("WORDB"), ws_.field_width("WORDB"));
  }

  // The stem bounds MIMA gives a word (blanks around it ignored), worked out
  // once for the walks of one word: they meet the same triad words again
  // and again, and WORDL does not change meanwhile. Empty when the word has
  // no stem (MIMA false).
  const std::optional<StemBounds>& known_bounds(std::string_view word) {
    key_.assign(trim_spaces(word));
    auto it = bounds_.find(key_);
    if (it == bounds_.end()) {
      StemBounds b;
      const bool stem = MIMA(c_.ws, c_.st, key_, b.LMIN, b.LMAX);
      it = bounds_.emplace(key_, stem ? std::optional<StemBounds>(b) : std::nullopt).first;
    }
    return it->second;
  }

  // SRAVSL, with the word's bounds given when known (it would find the same).
  int match(Side side, std::string_view target, const StemBounds& bounds) {
    const std::string word = word_on(side);
    const std::optional<StemBounds>& b = known_bounds(word);
    return SRAVSL(c_.ws, c_.st, word, b ? b->LMIN : 0, b ? b->LMAX : 0, target, bounds.LMIN, bounds.LMAX);
  }

  void add(long base_weight, int match, std::string_view word) {
    a_.IVES = base_weight + a_.IVESDOB + FVES(c_.ws) + match;
    const std::optional<StemBounds>& b = known_bounds(word);
    if (b) SBORMAS(c_, a_, word, false, *b); else SBORMAS(c_, a_, word, false);
  }

  // step +1 walks forward to the end; step -1 walks backward and stops
  // before the beginning.
  void walk(Side key_side, std::string_view target, const StemBounds& bounds, long base_weight,
            int step) {
    while (!ws_.eof()) {
      const int m = match(key_side, target, bounds);
      if (m == 0) return;
      add(base_weight, m, word_on(other(key_side)));
      ws_.skip(step);
      if (step < 0 && ws_.bof()) return;
    }
  }

  // (0, 0) when the word has no stem, as MIMA leaves them.
  StemBounds bounds_of(std::string_view word) { return known_bounds(word).value_or(StemBounds{}); }

  // Scan A: triads whose word A matches the stem give their word B, then
  // B's siblings (other A's of the same B) and B's own chains.
  void scan_a(std::string_view stem, const StemBounds& stem_bounds) {
    const auto& s = c_.st.settings;
    ws_.select("TRIAD");
    ws_.set_order(1);
    ws_.seek(stem);
    while (!ws_.eof()) {
      const int m = match(Side::A, stem, stem_bounds);
      if (m == 0) return;
      const auto r = ws_.recno();
      const std::string b(text::trim_right_spaces(word_on(Side::B)));
      add(s.IVESTR1, m, b);
      const StemBounds b_bounds = bounds_of(b);

      ws_.set_order(2);
      ws_.go_to(r);
      ws_.skip(1);
      walk(Side::B, b, b_bounds, s.IVESTR2, +1);
      ws_.go_to(r);  // r itself is the first record tested going back
      walk(Side::B, b, b_bounds, s.IVESTR2, -1);

      ws_.set_order(1);
      ws_.seek(b);  // the whole word B, not its stem
      walk(Side::A, b, b_bounds, s.IVESTR1, +1);

      ws_.go_to(r);
      ws_.skip(1);
    }
  }

  // Scan B: triads whose word B matches the stem give their word A, then
  // A's siblings (other B's of the same A) and the chains that lead to A.
  void scan_b(std::string_view stem, const StemBounds& stem_bounds) {
    const auto& s = c_.st.settings;
    ws_.set_order(2);
    ws_.seek(stem);
    while (!ws_.eof()) {
      const int m = match(Side::B, stem, stem_bounds);
      if (m == 0) return;
      const auto r = ws_.recno();
      const std::string a(text::trim_right_spaces(word_on(Side::A)));
      add(s.IVESTR2, m, a);

      ws_.set_order(1);
      ws_.go_to(r);
      const StemBounds a_bounds = bounds_of(a);
      walk(Side::A, a, a_bounds, s.IVESTR2, +1);  // from r itself
      ws_.go_to(r);
      ws_.skip(-1);
      if (!ws_.bof()) walk(Side::A, a, a_bounds, s.IVESTR2, -1);

      ws_.set_order(2);
      ws_.seek(a);  // the whole word A, not its stem
      walk(Side::B, a, a_bounds, s.IVESTR1, +1);

      ws_.go_to(r);
      ws_.skip(1);
    }
  }

 private:
  Context& c_;
  AnalysisState& a_;
  table::Workspace& ws_;
  std::unordered_map<std::string, std::optional<StemBounds>> bounds_;
  std::string key_;
};

}  // namespace

void FTRIAD(Context& c, AnalysisState& a, std::string_view word, bool whole_word) {
  const auto& w = analysis_detail::cp866_words();
  const std::string_view trimmed = trim_spaces(word);
  StemBounds bounds;
  if (!MIMA(c.ws, c.st, trimmed, bounds.LMIN, bounds.LMAX)) return;
  const std::string_view stem = trimmed.substr(0, static_cast<std::size_t>(bounds.LMIN));

  if (c.st.IDIAL == DialogueMode::kConversation) {
    FPARW(c.ws, c.st, stem);
    TriadWalker walker(c, a);
    walker.scan_a(stem, bounds);
    walker.scan_b(stem, bounds);
  }

  // The relation letter is that of the record where the last scan stopped
  // (or where earlier work left TRIAD when no scan ran).
  a.IVES = c.st.settings.IVES1 + a.IVESDOB + FVES(c.ws);
  SBORMAS(c, a, word, whole_word, bounds);
}

}  // namespace vorna
