// PREF1 / PREF2 / FZAPVES / DOBREF / APPENDREF over the tables REF and REFC.
#include "engine/reference_weighting.h"

#include <cstdio>
#include <string>

#include "analysis/words.h"
#include "base/knowledge_base.h"
#include "base/sentence_store.h"
#include "engine/cue_words.h"
#include "table/keep_selection.h"
#include "text/codepage.h"

namespace vorna {
namespace {

using engine_detail::cue_words;
using text::operator""_1251;

constexpr std::string_view kEmptySlot = "  ";
constexpr long kLastPackable = 65535;
constexpr long kEmptyMarkNumber = 8224;  // packs to "  "

// "NSENT01" ... "NSENT99"; built once, these are looked up for every slot.
const std::string& slot_name(int n) {
  static const auto names = [] {
    std::vector<std::string> v(100);
    for (int i = 0; i < 100; ++i) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "NSENT%02d", i);
      v[i] = buf;
    }
    return v;
  }();
  return names.at(static_cast<std::size_t>(n));
}

bool is_empty(std::string_view slot) { return text::trim_right_spaces(slot).empty(); }

// Walks a REFC chain without trusting the links: a link to a record that does
// not exist, or one that leads back into the chain (which would never end),
// is a damaged base. A chain holds each record at most once, so more steps
// than records means a loop. The record count is read again before judging,
// since another copy may just have appended the record it linked.
class ChainGuard {
 public:
  ChainGuard(table::Workspace& ws, std::string_view stem) : ws_(ws), stem_(stem) {}
  void step(long record) {
    ++steps_;
    if (record >= 1 && record <= records_ && steps_ <= records_) return;
    records_ = static_cast<long>(ws_.reccount());
    if (record < 1 || record > records_)
      fail("links to record " + std::to_string(record) + ", which does not exist");
    if (steps_ > records_) fail("loops back at record " + std::to_string(record));
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw table::TableError("the reference chain of stem \"" + text::cp866_to_utf8(stem_) + "\" " + what,
                            "REFC.DIA");
  }
  table::Workspace& ws_;
  std::string stem_;
  long steps_ = 0;
  long records_ = 0;
};

}  // namespace

long long reference_gain(const ProgramState& st, const AnalysisState& a, long sentence, int LPARW,
                         long KOLISP) {
  const auto& s = st.settings;
  double IREZVES = 2.0 * st.ISENT * static_cast<double>(a.IVES + (LPARW >= 6 ? s.IVESDL : 0));
  if (a.IOTV == cue_words().vyx) IREZVES = s.OCVIH == 0 ? 0.0 : IREZVES / s.OCVIH;
  if (KOLISP > 0) IREZVES /= 2.0 * KOLISP + 1;
  if (sentence > st.LASTNAC - 100) IREZVES /= 10;
  if (IREZVES > 0 && IREZVES < 1) IREZVES = 1;
  return IREZVES > 0 ? static_cast<long long>(IREZVES) : 0;
}

bool FZAPVES(Context& c, const AnalysisState& a, int IOD, int LPARW) {
  auto& ws = c.ws;
  auto& st = c.st;
  const std::string slot = ws.str(slot_name(IOD));
  if (is_empty(slot)) return true;
  const long PSENT = NUMNSENT(slot);
  // Sentences learned in this run have no weight; excluded ones never gain.
  // Both are settled before NSENT is read, which is the cost of this routine.
  if (PSENT < 1 || PSENT > st.LASTNAC) return false;
  const long long current = st.weights.FSENTR(PSENT);
  if (current < 0) return false;

  table::KeepSelection keep(ws);
  ws.select("NSENT");
  ws.go_to(PSENT);
  const long KOLISP = static_cast<long>(ws.num("KOLISP"));
  keep.restore();

  const long long gain = reference_gain(st, a, PSENT, LPARW, KOLISP);
  if (gain > 0) st.weights.FSENTW(PSENT, current + gain);
  return false;
}

namespace {

// The scan of PREF2 over REF. With `weigh` false it adds no weight and walks
// no REFC chain, and so moves REF exactly as the weighting would: the same
// seeks, the same SRAVSL tests, the same stop at the first list that ends in
// REF. Where the scan leaves REF is what DOBREF looks at first.
void scan_references(Context& c, const AnalysisState& a, std::string_view PPARW, int LMIN, int LMAX,
                     int KOLF, bool weigh) {
  auto& ws = c.ws;
  const int top = std::min<int>(LMAX, static_cast<int>(PPARW.size()));
  for (int I = top; I >= LMIN && I >= 1; --I) {
    const std::string_view PARW = PPARW.substr(0, I);
    bool found = false;
    ws.select("REF");
    ws.seek(PARW);
    while (!ws.eof()) {
      const std::string word(text::trim_right_spaces(ws.str("WORD")));
      const int wl = static_cast<int>(word.size());
      if (SRAVSL(c, word, wl, wl, PARW, LMIN, I) <= 0) break;
      if (weigh) {
        FZAPVES(c, a, 1, I);
        FZAPVES(c, a, 2, I);
      }
      found = true;
      // A list that ends in REF ends the whole search for this stem: neither
      // the REF words after it nor shorter prefixes are weighted. Only lists
      // with a continuation let the scan go on to the next REF word.
      const std::string NREC = ws.str("NREC");
      if (is_empty(NREC)) return;

      if (weigh) {
        ws.select("REFC");
        ChainGuard guard(ws, PARW);
        long next = NUMNSENT(NREC);
        while (true) {
          guard.step(next);
          ws.go_to(next);
          for (int k = 1; k <= KOLF; ++k)
            if (FZAPVES(c, a, k, I)) break;
          const std::string link = ws.str("NREC");
          if (is_empty(link)) break;
          next = NUMNSENT(link);
        }
        ws.select("REF");
      }
      ws.skip(1);
    }
    if (found && !c.st.IDOB) break;
  }
}

}  // namespace

bool PREF2(Context& c, const AnalysisState& a, std::string_view PPARW, int LMIN, int LMAX,
           int KOLF) {
  scan_references(c, a, PPARW, LMIN, LMAX, KOLF, true);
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
    scan_references(c, a, PARW, LMIN, LMAX, c.st.KOLF, false);
  else
    PREF2(c, a, PARW, LMIN, LMAX, c.st.KOLF);
  if (c.st.IDOB && ITYP && a.IOTV == cue_words().vx && a.LASTSENT > 0 && LMIN > 0)
    DOBREF(c, PARW.substr(0, std::min<std::size_t>(LMIN, PARW.size())), a.LASTSENT);
  return true;
}

namespace {

// Takes the first empty slot among NSENT<first>..NSENT<last> of the current
// record under its lock. The slot is read again once the lock is held, since
// another copy may have filled it meanwhile.
bool take_empty_slot(Context& c, int first, int last, long NOMSENT) {
  auto& ws = c.ws;
  const long record = ws.recno();
  for (int k = first; k <= last; ++k) {
    if (!is_empty(ws.str(slot_name(k)))) continue;
    if (!RLOCK_WAIT(c)) continue;
    ws.go_to(record);
    if (is_empty(ws.str(slot_name(k)))) {
      ws.put(slot_name(k), STRNSENT(NOMSENT));
      ws.unlock();
      return true;
    }
    ws.unlock();
  }
  return false;
}

// Points the chain at `target` from `record` of the current table (REF or
// REFC). When another copy has extended the chain meanwhile, the link goes on
// the record that now ends it. False when a lock was refused: the new record
// then stays outside the chain.
bool link_chain(Context& c, long record, long target, std::string_view stem) {
  auto& ws = c.ws;
  ChainGuard guard(ws, stem);
  while (true) {
    ws.go_to(record);
    if (!RLOCK_WAIT(c)) return false;
    ws.go_to(record);
    const std::string link = ws.str("NREC");
    if (is_empty(link)) {
      ws.put("NREC", STRNSENT(target));
      ws.unlock();
      return true;
    }
    ws.unlock();
    record = NUMNSENT(link);
    ws.select("REFC");
    guard.step(record);
  }
}

// A REFC record left outside every chain (the user gave up the lock of the
// link) is never read again: the user is told once a run, and the base
// check lists such records.
void tell_unlinked(Context& c, long record) {
  if (c.st.told_unlinked_refc) return;
  c.st.told_unlinked_refc = true;
  c.ui.info("ЗАПИСЬ "_1251 + std::to_string(record) +
            " ТАБЛИЦЫ REFC ОСТАЛАСЬ ВНЕ ЦЕПОЧКИ ССЫЛОК: ПО ЭТОМУ СЛОВУ ФРАЗА НАХОДИТЬСЯ НЕ БУДЕТ. "
            "ТАКИЕ ЗАПИСИ ПОКАЗЫВАЕТ КОМАНДА vorna --check."_1251);
}

}  // namespace

bool DOBREF(Context& c, std::string_view PTRIMW, long NOMSENT) {
  if (!packable(NOMSENT)) return false;
  auto& ws = c.ws;
  const int KOLF = c.st.KOLF;
  ws.select("REF");
  bool listed = !ws.eof() && text::trim_right_spaces(ws.str("WORD")) == PTRIMW;
  if (!listed) {
    const bool soft = ws.soft_seek();
    ws.set_soft_seek(false);
    ws.seek(PTRIMW);
    ws.set_soft_seek(soft);
    listed = ws.found() && text::trim_right_spaces(ws.str("WORD")) == PTRIMW;
  }
  if (!listed) return APPENDREF(c, PTRIMW, NOMSENT) != 0;

  const long ref_record = ws.recno();
  const std::string first_link = ws.str("NREC");
  if (take_empty_slot(c, 1, 2, NOMSENT)) return true;
  if (is_empty(first_link)) {
    ws.select("REFC");
    const long added = APPENDREF(c, PTRIMW, NOMSENT);
    if (added == 0) return false;
    ws.select("REF");
    if (!link_chain(c, ref_record, added, PTRIMW)) tell_unlinked(c, added);
    return true;  // recorded, though outside the chain if the link was refused
  }

  // Pass over the full records of the chain, then fill or extend from there.
  ws.select("REFC");
  ChainGuard guard(ws, PTRIMW);
  long record = NUMNSENT(first_link);
  guard.step(record);
  ws.go_to(record);
  while (!is_empty(ws.str(slot_name(KOLF)))) {
    const std::string link = ws.str("NREC");
    if (is_empty(link)) break;
    record = NUMNSENT(link);
    guard.step(record);
    ws.go_to(record);
  }
  while (true) {
    if (take_empty_slot(c, 1, KOLF, NOMSENT)) return true;
    const std::string link = ws.str("NREC");
    if (is_empty(link)) break;
    record = NUMNSENT(link);
    guard.step(record);
    ws.go_to(record);
  }
  const long added = APPENDREF(c, PTRIMW, NOMSENT);
  if (added == 0) return false;
  if (!link_chain(c, record, added, PTRIMW)) tell_unlinked(c, added);
  return true;
}

long APPENDREF(Context& c, std::string_view PTRIMW, long NOMSENT) {
  if (!packable(NOMSENT)) return 0;
  auto& ws = c.ws;
  // Only REFC record numbers are ever written as links.
  const bool linked_table = ws.alias() == "REFC";
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (linked_table && static_cast<long>(ws.reccount()) + 1 > kLastPackable) return 0;
    if (!APPEND_BLA(c)) return 0;
    const long added = static_cast<long>(ws.recno());
    if (linked_table && !packable(added)) {
      // A blank record is harmless: nothing links to it. Record 8224 stays as
      // that filler; a number past 65535 cannot be linked at all.
      ws.unlock();
      if (added != kEmptyMarkNumber) return 0;
      continue;
    }
    if (ws.has_char_field("WORD")) ws.put("WORD", PTRIMW);
    ws.put(slot_name(1), STRNSENT(NOMSENT));
    ws.unlock();
    return added;
  }
  return 0;
}

}  // namespace vorna
