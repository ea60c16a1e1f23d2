// What a run keeps of the reference lists (a REF record and its chain of
// REFC records, see engine/reference_weighting.h) so that reading them costs
// the same at any base size.
//
// REFC records in blocks. The weighting walks the chain of every stem of a
// phrase, record by record all over REFC: each block of consecutive records
// is read with one read and kept. This copy's own writes drop the block they
// touch (written()). Opened shared, every block lapses at each turn
// (new_turn()): another copy may have filled slots or extended chains since.
//
// Where each list's walk to a free slot stopped. Slots fill in order and are
// never emptied, and a link is only ever set where a chain ends: the records
// a walk passed because their last slot was taken stay so, linked as they
// were. The next reference to the list starts where the last walk stopped,
// not at the head, so its cost does not grow with the list. Only the
// starting point is kept: the walk from it reads every record afresh, so
// what another copy added meanwhile is found.
//
// The fields of both tables by number, resolved once a run: the walks read
// them on every record.
//
// Owns copies of bytes and record numbers, nothing of the tables.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "table/cursor.h"

namespace vorna {

// Where a field lies in a record as read in blocks.
struct FieldSpan {
  unsigned offset = 0;
  unsigned width = 0;
  std::string_view in(const std::uint8_t* record) const {
    return {reinterpret_cast<const char*>(record) + offset, width};
  }
};

// The fields of a REF or REFC record by number (Workspace::field_view).
struct ListFields {
  int word = -1;           // WORD; -1 in a REFC without one
  std::vector<int> slots;  // NSENT01 at [0], NSENT02 at [1], ...
  int link = -1;           // NREC
};

class ReferenceCache {
 public:
  static constexpr std::uint32_t kBlockRecords = 1024;

  // Forgets everything; a run calls it once the base is open.
  void reset();
  // Shared: the blocks held lapse.
  void new_turn();

  // REFC record `record` as stored, read with its block when not held;
  // nullptr when REFC has no such record. The pointer holds until the next
  // call. `refc` is the handle on REFC, `ref` on REF.
  const std::uint8_t* refc_record(table::Cursor& refc, long record);
  // The slots NSENT01..NSENT<slots> and the link NREC of a REFC record.
  // TableError when REFC lacks one.
  const std::vector<FieldSpan>& refc_slots(const table::Cursor& refc, int slots);
  const FieldSpan& refc_link(const table::Cursor& refc);
  // REF's WORD, NSENT01, NSENT02 and NREC; REFC's NSENT01..NSENT<slots>,
  // NREC and WORD when it has one. TableError when one is missing.
  const ListFields& ref_fields(const table::Cursor& ref);
  const ListFields& refc_fields(const table::Cursor& refc, int slots);
  // This copy wrote or appended REFC record `record`, `refc` standing on
  // it: a held copy of it takes the record as written, so a block is not
  // read again for a record or two.
  void written(const table::Cursor& refc, long record);

  // Where the walk to a free slot in the list of REF record `ref_record`,
  // whose chain begins at REFC record `first_link`, may start: where the
  // last one stopped, or `first_link` when none is known.
  long walk_start(long ref_record, long first_link) const;
  void walk_stopped(long ref_record, long first_link, long stopped_at);
  // Whether a walk of this list has stopped somewhere (walk_start() is then
  // where a slot was free at the last reference), not only its head known.
  bool walk_known(long ref_record, long first_link) const;
  // The link of REF record `ref_record` to its chain as this run last saw
  // it, 0 when it has not seen one set. A set link never changes, and a REF
  // record gets one only once both its slots are taken: a list known to go
  // on needs no read of its REF record to be followed or extended.
  long known_link(long ref_record) const;
  void link_seen(long ref_record, long first_link);

  // Opened exclusively, the sentences of the REFC chain of REF record
  // `ref_record`, which begins at `first_link`, in the order of a walk, as
  // the last walk found them, while no record of it has been written since:
  // a turn on a large base walks the same long chains again and again.
  // nullptr when not known (and always when shared).
  const std::vector<std::int32_t>* chain_sentences(long ref_record, long first_link) const {
    if (ref_record < 1 || static_cast<std::size_t>(ref_record) > lists_.size()) return nullptr;
    const Chain& ch = lists_[static_cast<std::size_t>(ref_record - 1)].chain;
    return ch.known && ch.first_link == first_link ? &ch.sentences : nullptr;
  }
  // Whether chain_walked() keeps what it is told (opened exclusively).
  bool keeps_chains() const { return exclusive_; }
  // A whole walk of that chain found `sentences` in the REFC `records`.
  void chain_walked(long ref_record, long first_link, const std::vector<std::int32_t>& sentences,
                    const std::vector<long>& records);

 private:
  struct Block {
    // Left unfilled when made: read_records fills what `filled` counts.
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t filled = 0;  // records read
  };
  struct Chain {
    bool known = false;
    long first_link = 0;
    std::vector<std::int32_t> sentences;
  };
  struct Stop {
    long first_link = 0;  // 0: nothing known of this REF record
    long stopped_at = 0;
    bool walked = false;
  };
  // What is known of the list of one REF record.
  struct List {
    Stop stop;
    Chain chain;  // exclusive only
  };
  const Stop* stop_of(long ref_record) const {
    return ref_record >= 1 && static_cast<std::size_t>(ref_record) <= lists_.size() ? &lists_[ref_record - 1].stop
                                                                                     : nullptr;
  }
  Stop& stop_for(long ref_record) { return list_for(ref_record).stop; }
  List& list_for(long ref_record);
  void resolve(const table::Cursor& refc, int slots);

  bool exclusive_ = false;
  std::size_t record_length_ = 0;
  std::vector<std::unique_ptr<Block>> blocks_;
  int resolved_slots_ = -1;
  std::vector<FieldSpan> slots_;
  FieldSpan link_;
  ListFields refc_fields_;
  bool ref_resolved_ = false;
  ListFields ref_fields_;
  std::vector<List> lists_;          // REF record n at n - 1
  std::vector<std::int32_t> owner_;  // REFC record n at n - 1: the REF record whose known chain holds it
};

}  // namespace vorna
