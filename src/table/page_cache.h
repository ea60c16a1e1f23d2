// A bounded cache of 1 KiB index pages of one index file, keyed by their
// byte offset. Pages are found through a table indexed by page number
// (offsets are multiples of 1024, so page numbers are small and dense) and
// evicted by the clock algorithm (clock_cache.h): a hit only sets a flag,
// which keeps the lookups of a descent cheap.
//
// Owns the page copies. Holds only pages identical to the file (the index
// writes through), so dropping any page at any time loses nothing.
// A pointer returned by find / add stays valid until the next add, forget
// or clear; callers copy a page before fetching another they need at once.
#pragma once

#include <algorithm>
#include <cstdint>

#include "table/clock_cache.h"
#include "table/ntx_format.h"

namespace vorna::table {

class PageCache {
 public:
  // Below a handful of pages a descent would thrash; the bound is raised to that.
  static constexpr std::size_t kMinimumPages = 8;
  explicit PageCache(std::size_t capacity) : frames_(ntx::kPageSize, std::max(capacity, kMinimumPages)) {}

  std::size_t capacity() const { return frames_.capacity(); }
  std::size_t size() const { return frames_.size(); }
  // The cached page at `offset`, or nullptr.
  std::uint8_t* find(std::uint32_t offset) {
    auto* f = frames_.find(offset / ntx::kPageSize);
    return f ? f->bytes.get() : nullptr;
  }
  // A frame for `offset` (evicting a page not used lately when full), for
  // the caller to fill with the page's bytes.
  std::uint8_t* add(std::uint32_t offset) {
    if (std::uint8_t* p = find(offset)) return p;
    return frames_.add(offset / ntx::kPageSize).bytes.get();
  }
  void forget(std::uint32_t offset) { frames_.forget(offset / ntx::kPageSize); }
  void clear() { frames_.clear(); }

 private:
  struct NoMeta {};
  ClockCache<NoMeta> frames_;
};

}  // namespace vorna::table
