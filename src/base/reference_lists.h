// The reference lists: which stored sentences hold a stem. This module owns
// the tables REF and REFC; the layers above read and extend the lists
// through it and never select either table themselves.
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
//
// Chains are walked without trusting the links: a link to a record REFC does
// not hold, or one that leads back into the chain, is a damaged base and
// raises table::TableError naming the stem and REFC.DIA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/context.h"
#include "base/reference_cache.h"
#include "table/keep_selection.h"
#include "base/sentence_store.h"

namespace vorna {

// "NSENT01" ... "NSENT99": the name of slot `n` of a REF or REFC record.
const std::string& slot_name(int n);
// Whether a slot or link as stored holds the empty mark (blanks only).
inline bool is_empty_slot(std::string_view slot) {
  for (const char ch : slot)
    if (ch != ' ') return false;
  return true;
}

// The REF record a scan of REF stopped on and its word as REF's index holds
// it (trailing blanks cut); record 0 when the scan ran off the end of REF or
// never ran.
struct ReferenceStop {
  long record = 0;
  std::string word;
};

// Records NOMSENT in the reference list of PTRIMW (creating the list, filling
// the first empty slot, or extending the chain). True when it was recorded.
// When the weighting's scan `stopped` on PTRIMW's record, that record is
// taken without a seek: with the same word listed twice (two copies learning
// one new word at once) it can be another record than the seek would find.
bool DOBREF(Context& c, std::string_view PTRIMW, long NOMSENT, const ReferenceStop& stopped = {});

// Appends a record to `table` (REF or REFC) with NOMSENT in NSENT01 and, when
// the table has a WORD field, PTRIMW in it. Returns the new record's number,
// or 0 when nothing was written (append or lock refused, NOMSENT not
// packable). For REFC, takes the filler and the 65535 limit above into account.
long APPENDREF(Context& c, table::Cursor& table, std::string_view PTRIMW, long NOMSENT);

// Follows one chain after another through REFC without trusting the links:
// a link to a record that does not exist, or one that leads back into the
// chain (which would never end), is a damaged base. A chain holds each record
// at most once, so more steps than records means a loop. A step beyond the
// count this copy knows reads the count again before judging, since another
// copy may just have appended the record it linked.
class ChainGuard {
 public:
  ChainGuard(table::Cursor& refc, std::string_view stem) : refc_(refc), stem_(stem) {}
  // Another chain, walked with the record count already known.
  void new_chain(std::string_view stem) {
    stem_ = stem;
    steps_ = 0;
  }
  // The walk steps onto REFC record `record`.
  void step(long record) {
    ++steps_;
    if (record >= 1 && record <= records_ && steps_ <= records_) return;
    judge(record);
  }
  [[noreturn]] void missing(long record) const;

 private:
  void judge(long record);
  [[noreturn]] void fail(const std::string& what) const;

  table::Cursor& refc_;
  std::string_view stem_;  // outlives the guard
  long steps_ = 0;
  long records_ = 0;
};

// A pass over REF in the order of its WORD index that reads only: the
// weighting's scan. While it lives, REF's index is held (another copy's
// writes wait for it). Where it stopped (stop()) is where DOBREF looks first.
class ReferenceScan {
 public:
  // No chain is walked: REFC's fields are not even looked up.
  static constexpr int kNoChains = -1;

  // `chain_slots` is the slot count of a REFC record (st.KOLF), or
  // kNoChains when walk_chain() will not be called (REFC is then not used).
  ReferenceScan(Context& c, int chain_slots);
  ReferenceScan(const ReferenceScan&) = delete;
  ReferenceScan& operator=(const ReferenceScan&) = delete;

  // Soft seek of `prefix` in REF's WORD index.
  void seek(std::string_view prefix);
  bool at_end() const;
  void next();
  // The stem of the current REF record, without its trailing blanks.
  std::string_view word() const;
  // Whether the current REF record's list goes on into REFC.
  bool continues() const;
  // The REF record the scan stands on now.
  ReferenceStop stop() const;

  // Calls visit(sentences, n) once with the filled slots of the current REF
  // record (NSENT01 then NSENT02); not at all when both are empty.
  template <class Visit>
  void for_each_listed(Visit&& visit) {
    std::int32_t listed[2];
    std::size_t n = 0;
    for (const int k : {1, 2}) {
      const std::string_view slot = ref_slot(k);
      if (!is_empty_slot(slot)) listed[n++] = static_cast<std::int32_t>(NUMNSENT(slot));
    }
    if (n > 0) visit(static_cast<const std::int32_t*>(listed), n);
  }
  // Calls visit(sentences, n) for the REFC chain that follows the current
  // REF record: the filled slots of each record up to the first empty one,
  // in order, a record or the whole chain at a time. The records, or the
  // chain as last walked, come from the run's ReferenceCache. `stem` names
  // the list in the error a damaged chain raises.
  template <class Visit>
  void walk_chain(std::string_view stem, Visit&& visit) {
    using Fn = std::remove_reference_t<Visit>;
    walk(stem, const_cast<void*>(static_cast<const void*>(std::addressof(visit))),
         [](void* f, const std::int32_t* sentences, std::size_t n) { (*static_cast<Fn*>(f))(sentences, n); });
  }

 private:
  std::string_view ref_slot(int n) const { return ws_.field_view(n == 1 ? slot1_ : slot2_); }
  void walk(std::string_view stem, void* visit, void (*call)(void*, const std::int32_t*, std::size_t));

  // REF is selected while the scan lives, and the caller's area comes back
  // at its end: its steps run on every REF record a stem reaches, too often
  // to select it for each one as a handle would.
  table::Workspace& ws_;
  table::KeepSelection on_ref_;
  table::Cursor ref_;
  std::optional<table::Cursor> refc_;  // with chains only
  ReferenceCache& refs_;
  // REF's fields, by number.
  int word_ = 0, slot1_ = 0, slot2_ = 0, link_ = 0;
  const std::vector<FieldSpan>* chain_slots_ = nullptr;
  const FieldSpan* chain_link_ = nullptr;
  std::vector<std::int32_t> record_slots_;  // one REFC record's sentences, for walk()
  std::vector<std::int32_t> chain_sentences_;  // and the whole chain's, for the cache
  std::vector<long> chain_records_;
  // The slot count when REFC's slots are two-byte fields side by side (as
  // this program creates them), else 0.
  std::size_t packed_slots_ = 0;
  table::Workspace::IndexHold hold_;
  std::optional<ChainGuard> guard_;  // with chains only
};

}  // namespace vorna
