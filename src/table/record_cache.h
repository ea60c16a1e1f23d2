// A bounded cache of the records of one table opened exclusively, in blocks
// of consecutive records read with one file read each. The engine reads
// records one at a time (a reference chain, the use count of each weighted
// sentence); without the cache each of them was a system call.
//
// Owns the block copies. Holds only bytes identical to the file: the table
// writes the file first and then hands every written record here, so
// dropping any block at any time loses nothing. Only for exclusive opens:
// a table opened shared may be changed by another copy at any moment, and
// its records are read from the file every time.
//
// Blocks are evicted by the clock algorithm, as index pages are (the same
// cache, clock_cache.h): a hit only sets a flag.
#pragma once

#include <cstdint>

#include "table/clock_cache.h"

namespace vorna::table {

class RecordCache {
 public:
  // Aim of one block's size; a record longer than that is a block of its own.
  static constexpr std::size_t kBlockBytes = 4096;

  // Up to `capacity_bytes` of records (at least one block).
  RecordCache(std::size_t record_length, std::size_t capacity_bytes);
  RecordCache(const RecordCache&) = delete;
  RecordCache& operator=(const RecordCache&) = delete;

  std::uint32_t records_per_block() const { return per_block_; }
  std::size_t cached_blocks() const { return blocks_.size(); }

  // The cached bytes of record `recno` (1-based), or nullptr. Valid until the
  // next call that adds a block or clears.
  const std::uint8_t* find(std::uint32_t recno) {
    if (recno == 0) return nullptr;
    auto* f = blocks_.peek((recno - 1) / per_block_);
    const std::uint32_t at = (recno - 1) % per_block_;
    if (!f || at >= f->meta.valid) return nullptr;
    f->referenced = true;
    return f->bytes.get() + std::size_t{at} * record_length_;
  }

  // Room for the block holding `recno` (evicting a block not used lately
  // when full), holding no valid record yet: the caller reads the block's
  // records into it from its first record on, then calls filled().
  std::uint8_t* add(std::uint32_t recno);
  // The first `records` records of the block holding `recno` are now valid.
  void filled(std::uint32_t recno, std::uint32_t records);

  // Record `recno` was written to the file as `bytes`: a cached copy takes
  // them, and a cached block that ends right before it grows by it (appends).
  void store(std::uint32_t recno, const std::uint8_t* bytes);

  void clear() { blocks_.clear(); }

 private:
  struct Valid {
    std::uint32_t valid = 0;  // records held, from the block's first on
  };

  std::size_t record_length_;
  std::uint32_t per_block_;
  ClockCache<Valid> blocks_;
};

}  // namespace vorna::table
