// The use counts (KOLISP of NSENT) of the sentences present at start-up,
// held in memory. The weighting divides the gain of every reference by its
// sentence's count, and a turn on a large base weights tens of thousands of
// references: reading an NSENT record for each was most of the turn.
//
// Owns the array of counts and the bytes they were read from. Opened
// exclusively, nobody else changes a count: the table is read once and this
// copy's own changes are written through (set()). Opened shared, another
// copy may answer with any sentence between two turns, so at every turn
// (new_turn()) the held counts lapse and the next use reads the table again,
// in one read of all its records.
#pragma once

#include <cstdint>
#include <vector>

#include "table/workspace.h"

namespace vorna {

class UseCounts {
 public:
  // Forgets everything: the next read() loads the table afresh. A run calls
  // it once the base is open.
  void reset();
  // Shared: the counts held lapse (another copy may have changed any).
  void new_turn();

  // The count of sentence `s` as NSENT holds it, for 1 <= s <= `sentences`
  // (the sentences at start-up); 0 outside that range. Loads the counts of
  // records 1..`sentences` first when none are held: NSENT is read in the
  // table open under that alias in `ws` (the current area is restored).
  long read(table::Workspace& ws, long s, long sentences) {
    if (!held_) load(ws, sentences);
    return s >= 1 && s < static_cast<long>(counts_.size()) ? counts_[static_cast<std::size_t>(s)] : 0;
  }
  // This copy has just stored `count` for sentence `s` under its lock.
  void set(long s, long count);

 private:
  void load(table::Workspace& ws, long sentences);

  bool held_ = false;
  bool exclusive_ = false;
  std::vector<std::int32_t> counts_;  // index = sentence number (0 unused)
  std::vector<std::uint8_t> fields_;  // the stored bytes of each count, to parse only what changed
  unsigned width_ = 0;
  std::vector<std::uint8_t> chunk_;  // the records as read, kept for the next load
};

}  // namespace vorna
