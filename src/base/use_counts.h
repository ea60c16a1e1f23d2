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

#include <algorithm>
#include <cstddef>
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

  // The counts of the sentences 1..`sentences` as NSENT holds them, loaded
  // first when none are held: NSENT is read in the table open under that
  // alias in `ws` (the current area is restored). Valid until the next
  // reset(), set() or load.
  //
  // A turn looks up the count of every reference it weighs, scattered over
  // the whole table, and most sentences have never been said: a bit a
  // sentence tells which counts are above 0 (small enough to stay in the
  // processor's nearest cache), and only those are read, from a byte a
  // sentence, or from the full counts for kOver and more.
  class View {
   public:
    static constexpr long kOver = 255;
    // The count of sentence `s`, 0 outside 1..sentences. A count below 0
    // reads as 0: the weighting divides by a count only when it is above 0,
    // so the two weigh alike.
    long of(long s) const {
      const std::size_t i = static_cast<std::size_t>(s);
      if (i >= size_ || !(said_[i / 64] >> (i % 64) & 1)) return 0;
      const long small = compact_[i];
      return small < kOver ? small : full_[i];
    }

   private:
    friend class UseCounts;
    const std::uint64_t* said_ = nullptr;
    const std::uint8_t* compact_ = nullptr;
    const std::int32_t* full_ = nullptr;
    std::size_t size_ = 0;
  };
  View all(table::Workspace& ws, long sentences) {
    if (!held_) load(ws, sentences);
    View v;
    v.said_ = said_.data();
    v.compact_ = compact_.data();
    v.full_ = counts_.data();
    v.size_ = counts_.size();
    return v;
  }
  // This copy has just stored `count` for sentence `s` under its lock.
  void set(long s, long count);

 private:
  void load(table::Workspace& ws, long sentences);

  bool held_ = false;
  bool exclusive_ = false;
  std::vector<std::int32_t> counts_;   // index = sentence number (0 unused)
  std::vector<std::uint8_t> compact_;  // counts_ clipped to 0..View::kOver
  std::vector<std::uint64_t> said_;    // bit s: counts_[s] > 0
  void held_count(std::size_t s, std::int32_t count) {
    counts_[s] = count;
    compact_[s] = static_cast<std::uint8_t>(std::clamp<std::int32_t>(count, 0, View::kOver));
    const std::uint64_t bit = std::uint64_t{1} << (s % 64);
    said_[s / 64] = count > 0 ? said_[s / 64] | bit : said_[s / 64] & ~bit;
  }
  std::vector<std::uint8_t> fields_;  // the stored bytes of each count, to parse only what changed
  unsigned width_ = 0;
  std::vector<std::uint8_t> chunk_;  // the records as read, kept for the next load
};

}  // namespace vorna
