// A bounded cache of 1 KiB index pages of one index file, keyed by their
// byte offset. Pages are found through a table indexed by page number
// (offsets are multiples of 1024, so page numbers are small and dense) and
// evicted by the clock algorithm: a hit only sets a flag, which keeps the
// lookups of a descent cheap.
//
// Owns the page copies. Holds only pages identical to the file (the index
// writes through), so dropping any page at any time loses nothing.
// A pointer returned by find / add stays valid until the next add, forget
// or clear; callers copy a page before fetching another they need at once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "table/ntx_format.h"

namespace vorna::table {

class PageCache {
 public:
  // Below a handful of pages a descent would thrash; the bound is raised to that.
  static constexpr std::size_t kMinimumPages = 8;
  explicit PageCache(std::size_t capacity);

  std::size_t capacity() const { return capacity_; }
  std::size_t size() const { return used_; }
  // The cached page at `offset`, or nullptr.
  std::uint8_t* find(std::uint32_t offset) {
    const std::size_t page = offset / ntx::kPageSize;
    if (page >= slot_of_.size() || slot_of_[page] < 0) return nullptr;
    Frame& f = frames_[slot_of_[page]];
    f.referenced = true;
    return f.bytes.get();
  }
  // A frame for `offset` (evicting a page not used lately when full), for
  // the caller to fill with the page's bytes.
  std::uint8_t* add(std::uint32_t offset);
  void forget(std::uint32_t offset);
  void clear();

 private:
  struct Frame {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t page = 0;
    bool in_use = false;
    bool referenced = false;
  };

  std::size_t capacity_;
  std::size_t used_ = 0;
  std::vector<Frame> frames_;
  std::vector<std::int32_t> slot_of_;  // frame of each page number, -1 when not cached
  std::vector<std::int32_t> spare_;   // frames not in use
  std::size_t hand_ = 0;
};

}  // namespace vorna::table
