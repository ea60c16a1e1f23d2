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
// Blocks are evicted by the clock algorithm, as index pages are: a hit only
// sets a flag.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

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
  std::size_t cached_blocks() const { return used_; }

  // The cached bytes of record `recno` (1-based), or nullptr. Valid until the
  // next call that adds a block or clears.
  const std::uint8_t* find(std::uint32_t recno) {
    const std::uint32_t block = (recno - 1) / per_block_;
    if (recno == 0 || block >= slot_of_.size() || slot_of_[block] < 0) return nullptr;
    Frame& f = frames_[slot_of_[block]];
    const std::uint32_t at = (recno - 1) % per_block_;
    if (at >= f.valid) return nullptr;
    f.referenced = true;
    return f.bytes.get() + std::size_t{at} * record_length_;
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

  void clear();

 private:
  struct Frame {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t block = 0;
    std::uint32_t valid = 0;  // records held, from the block's first on
    bool referenced = false;
  };

  std::size_t record_length_;
  std::uint32_t per_block_;
  std::size_t capacity_;  // blocks
  std::size_t used_ = 0;
  std::vector<Frame> frames_;
  std::vector<std::int32_t> slot_of_;  // frame of each block number, -1 when not cached
  std::vector<std::int32_t> spare_;   // frames holding no block
  std::size_t hand_ = 0;
};

}  // namespace vorna::table
