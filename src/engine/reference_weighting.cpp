// PREF1 / PREF2 / FZAPVES / DOBREF / APPENDREF over the tables REF and REFC.
#include "engine/reference_weighting.h"

#include <cstdio>
#include <string>
#include <vector>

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

bool is_empty(std::string_view slot) {
  for (const char ch : slot)
    if (ch != ' ') return false;
  return true;
}

// Walks a REFC chain without trusting the links: a link to a record that does
// not exist, or one that leads back into the chain (which would never end),
// is a damaged base. A chain holds each record at most once, so more steps
// than records means a loop. The record count is read again before judging,
// since another copy may just have appended the record it linked.
class ChainGuard {
 public:
  ChainGuard(table::Workspace& ws, std::string_view stem) : ws_(ws), stem_(stem) {}
  // Another chain, walked with the record count already known.
  void new_chain(std::string_view stem) {
    stem_ = stem;
    steps_ = 0;
  }
  void step(long record) {
    ++steps_;
    if (record >= 1 && record <= records_ && steps_ <= records_) return;
    records_ = refc_records();
    if (record < 1 || record > records_) missing(record);
    if (steps_ > records_) fail("loops back at record " + std::to_string(record));
  }
  [[noreturn]] void missing(long record) const {
    fail("links to record " + std::to_string(record) + ", which does not exist");
  }

 private:
  long refc_records() {
    const table::KeepSelection keep(ws_);
    ws_.select("REFC");
    return static_cast<long>(ws_.reccount());
  }
  [[noreturn]] void fail(const std::string& what) const {
    throw table::TableError("the reference chain of stem \"" + text::cp866_to_utf8(stem_) + "\" " + what,
                            "REFC.DIA");
  }
  table::Workspace& ws_;
  std::string_view stem_;  // outlives the guard
  long steps_ = 0;
  long records_ = 0;
};

// The fields of a REF record, by number.
struct RefFields {
  explicit RefFields(table::Workspace& ws)
      : word(ws.field_number("WORD")), slot1(ws.field_number(slot_name(1))),
        slot2(ws.field_number(slot_name(2))), link(ws.field_number("NREC")) {}
  int word, slot1, slot2, link;
};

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

// Weights the sentence whose packed number `slot` holds (a slot of a REF or
// REFC record as stored), `stem` being stem_gain(). True when the slot is
// empty.
bool weigh_slot(Context& c, double stem, std::string_view slot) {
  auto& st = c.st;
  if (is_empty(slot)) return true;
  // Nothing divides a gain of 0 or less into a positive one.
  if (!(stem > 0)) return false;
  const long PSENT = NUMNSENT(slot);
  // Sentences learned in this run have no weight; excluded ones never gain.
  // Both are settled before the use count is looked at.
  if (PSENT < 1 || PSENT > st.LASTNAC) return false;
  const long long current = st.weights.FSENTR(PSENT);
  if (current < 0) return false;
  const long KOLISP = st.use_counts.read(c.ws, PSENT, st.LASTNAC);
  const long long gain = sentence_gain(st, stem, PSENT, KOLISP);
  if (gain > 0) st.weights.FSENTW(PSENT, current + gain);
  return false;
}

}  // namespace

long long reference_gain(const ProgramState& st, const AnalysisState& a, long sentence, int LPARW,
                         long KOLISP) {
  return sentence_gain(st, stem_gain(st, a, LPARW), sentence, KOLISP);
}

bool FZAPVES(Context& c, const AnalysisState& a, int IOD, int LPARW) {
  return weigh_slot(c, stem_gain(c.st, a, LPARW), c.ws.str(slot_name(IOD)));
}

namespace {

// The scan of PREF2 over REF. With `weigh` false it adds no weight and walks
// no REFC chain, and so moves REF exactly as the weighting would: the same
// seeks, the same SRAVSL tests, the same stop at the first list that ends in
// REF. Where the scan leaves REF is what DOBREF looks at first.
void scan_references(Context& c, const AnalysisState& a, std::string_view PPARW, int LMIN, int LMAX,
                     int KOLF, bool weigh) {
  auto& ws = c.ws;
  auto& refs = c.st.references;
  const int top = std::min<int>(LMAX, static_cast<int>(PPARW.size()));
  if (top < LMIN || top < 1) return;
  ws.select("REF");
  const RefFields ref(ws);
  const std::vector<FieldSpan>* slots = nullptr;
  const FieldSpan* link_span = nullptr;
  if (weigh) {
    slots = &refs.refc_slots(ws, KOLF);
    link_span = &refs.refc_link(ws);
  }
  // Only reads happen below (REFC and the use counts are read without
  // locks), so REF's index may be held for the whole scan.
  const table::Workspace::IndexHold hold(ws, "REF");
  ChainGuard guard(ws, PPARW);
  for (int I = top; I >= LMIN && I >= 1; --I) {
    const std::string_view PARW = PPARW.substr(0, I);
    const double stem = weigh ? stem_gain(c.st, a, I) : 0.0;
    bool found = false;
    ws.seek(PARW);
    while (!ws.eof()) {
      const std::string_view word = text::trim_right_spaces(ws.field_view(ref.word));
      const int wl = static_cast<int>(word.size());
      if (SRAVSL(c, word, wl, wl, PARW, LMIN, I) <= 0) break;
      if (weigh) {
        weigh_slot(c, stem, ws.field_view(ref.slot1));
        weigh_slot(c, stem, ws.field_view(ref.slot2));
      }
      found = true;
      // A list that ends in REF ends the whole search for this stem: neither
      // the REF words after it nor shorter prefixes are weighted. Only lists
      // with a continuation let the scan go on to the next REF word.
      const std::string_view NREC = ws.field_view(ref.link);
      if (is_empty(NREC)) return;

      if (weigh) {
        guard.new_chain(PARW);
        long next = NUMNSENT(NREC);
        while (true) {
          guard.step(next);
          const std::uint8_t* record = refs.refc_record(ws, next);
          if (!record) guard.missing(next);
          for (const FieldSpan& slot : *slots)
            if (weigh_slot(c, stem, slot.in(record))) break;
          const std::string_view link = link_span->in(record);
          if (is_empty(link)) break;
          next = NUMNSENT(link);
        }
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
  bool in_refc = ws.alias() == "REFC";
  while (true) {
    ws.go_to(record);
    if (!RLOCK_WAIT(c)) return false;
    ws.go_to(record);
    const std::string link = ws.str("NREC");
    if (is_empty(link)) {
      ws.put("NREC", STRNSENT(target));
      ws.unlock();
      if (in_refc) c.st.references.written(record);
      return true;
    }
    ws.unlock();
    record = NUMNSENT(link);
    ws.select("REFC");
    in_refc = true;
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
  // The pass starts where the last one for this list stopped: the records
  // before it were full then and are still.
  ws.select("REFC");
  auto& refs = c.st.references;
  const int last_slot = ws.field_number(slot_name(KOLF));
  const int link_field = ws.field_number("NREC");
  ChainGuard guard(ws, PTRIMW);
  const long head = NUMNSENT(first_link);
  long record = refs.walk_start(ref_record, head);
  guard.step(record);
  ws.go_to(record);
  while (!is_empty(ws.field_view(last_slot))) {
    const std::string_view link = ws.field_view(link_field);
    if (is_empty(link)) break;
    record = NUMNSENT(link);
    guard.step(record);
    ws.go_to(record);
  }
  refs.walk_stopped(ref_record, head, record);
  while (true) {
    if (take_empty_slot(c, 1, KOLF, NOMSENT)) {
      refs.written(record);
      return true;
    }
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
    if (linked_table) c.st.references.written(added);
    return added;
  }
  return 0;
}

}  // namespace vorna
