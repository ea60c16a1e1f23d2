// A bounded least-recently-used cache of 1 KiB index pages, keyed by their
// byte offset in one index file.
//
// Owns the page copies. Holds only pages identical to the file (the index
// writes through), so dropping any page at any time loses nothing.
// A pointer returned by find / add stays valid until the next add, forget
// or clear; callers copy a page before fetching another they need at once.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/table/ntx_format.h"

namespace vorna::table {

class PageCache {
 public:
  // Below a handful of pages a descent would thrash; the bound is raised to that.
  static constexpr std::size_t kMinimumPages = 8;
  explicit PageCache(std::size_t capacity);

  std::size_t capacity() const { return capacity_; }
  std::size_t size() const { return map_.size(); }
  // The cached page at `offset`, or nullptr. Marks it recently used.
  std::uint8_t* find(std::uint32_t offset);
  // A frame for `offset` (evicting the least recently used page when full),
  // for the caller to fill with the page's bytes.
  std::uint8_t* add(std::uint32_t offset);
  void forget(std::uint32_t offset);
  void clear();

 private:
  struct Frame {
    std::uint8_t bytes[ntx::kPageSize];
    std::uint32_t offset = 0;
    int prev = -1, next = -1;
  };
  void unlink(int f);
  void push_front(int f);

  std::size_t capacity_;
  std::vector<std::unique_ptr<Frame>> frames_;
  std::vector<int> spare_;
  std::unordered_map<std::uint32_t, int> map_;
  int head_ = -1, tail_ = -1;
};

}  // namespace vorna::table
