/*
 * Answers index navigation from parallel arrays of keys, record numbers and key heads, where
 * position i is the same item in all three. add() keeps them strictly ascending, and every binary
 * search here depends on that. Steps and seeks remember the place they returned, so a walk that
 * hands back its last item goes on without a search.
 */
#include "table/memory_copy.h"

#include <algorithm>
#include <cstring>

namespace vorna::table {
namespace {

int compare_items(const std::uint8_t* ka, std::uint32_t ra, const std::uint8_t* kb, std::uint32_t rb,
                  std::size_t key_size) {
  const int c = std::memcmp(ka, kb, key_size);
  if (c != 0) return c;
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

}  // namespace

// The first byte becomes the highest and missing ones count as zero, so numbers order as the bytes
// do: 41 42 gives 0x4142000000000000.
std::uint64_t MemoryIndex::head_of(const std::uint8_t* bytes, std::size_t n) {
  std::uint64_t head = 0;
  for (std::size_t i = 0; i < 8; ++i) head = head << 8 | (i < n ? bytes[i] : 0);
  return head;
}

// An equal item is refused too, so no (key, record number) pair occurs twice.
bool MemoryIndex::add(const std::uint8_t* k, std::uint32_t recno) {
  if (!recnos_.empty() && compare_items(key(size() - 1), recnos_.back(), k, recno, key_size_) >= 0) return false;
  keys_.insert(keys_.end(), k, k + key_size_);
  recnos_.push_back(recno);
  heads_.push_back(head_of(k, std::min<std::size_t>(key_size_, 8)));
  return true;
}

void MemoryIndex::take(std::size_t i, IndexEntry& out) {
  out.recno = recnos_[i];
  out.key.assign(reinterpret_cast<const char*>(key(i)), key_size_);
  last_place_ = i;
}

bool MemoryIndex::first(IndexEntry& out) const {
  if (recnos_.empty()) return false;
  out.recno = recnos_.front();
  out.key.assign(reinterpret_cast<const char*>(key(0)), key_size_);
  return true;
}

bool MemoryIndex::last(IndexEntry& out) const {
  if (recnos_.empty()) return false;
  out.recno = recnos_.back();
  out.key.assign(reinterpret_cast<const char*>(key(size() - 1)), key_size_);
  return true;
}

std::size_t MemoryIndex::place_of(const std::uint8_t* k, std::uint32_t recno, bool& present) {
  // The remembered place is only a hint: both record number and key are checked before it is used,
  // and the size test covers an empty copy.
  if (last_place_ < size() && recnos_[last_place_] == recno &&
      std::memcmp(key(last_place_), k, key_size_) == 0) {
    present = true;
    return last_place_;
  }
  std::size_t lo = 0, hi = size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (compare_items(key(mid), recnos_[mid], k, recno, key_size_) < 0) lo = mid + 1; else hi = mid;
  }
  present = lo < size() && recnos_[lo] == recno && std::memcmp(key(lo), k, key_size_) == 0;
  return lo;
}

bool MemoryIndex::next_after(const std::uint8_t* k, std::uint32_t recno, IndexEntry& out) {
  bool present = false;
  const std::size_t at = place_of(k, recno, present);
  // When the item is absent, at is already the first one above it. After 10, 20, 30 a step from 20
  // takes place 2, and so does a step from 25.
  const std::size_t next = present ? at + 1 : at;
  if (next >= size()) return false;
  take(next, out);
  return true;
}

bool MemoryIndex::prev_before(const std::uint8_t* k, std::uint32_t recno, IndexEntry& out) {
  bool present = false;
  const std::size_t at = place_of(k, recno, present);
  if (at == 0) return false;
  take(at - 1, out);
  return true;
}

bool MemoryIndex::seek(const std::uint8_t* prefix, std::size_t len, IndexEntry& out, bool& equal) {
  len = std::min<std::size_t>(len, key_size_);
  // Only the first `len` bytes count: the heads are compared under a mask
  // that keeps as many of their bytes, and the bytes past the eighth are
  // read only when the heads tie.
  const std::size_t head_len = std::min<std::size_t>(len, 8);
  // For a length of 3 the shift is 40 and the top three bytes remain. Length 0 is set apart
  // because shifting a 64-bit number by 64 is undefined.
  const std::uint64_t mask = head_len == 0 ? 0 : ~std::uint64_t{0} << (8 * (8 - head_len));
  const std::uint64_t sought = head_of(prefix, head_len) & mask;
  std::size_t lo = 0, hi = size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const std::uint64_t head = heads_[mid] & mask;
    // True for items whose first len bytes are below those sought, so the search ends at the first
    // item that matches or exceeds them.
    const bool below = head < sought ||
                       (head == sought && len > 8 && std::memcmp(key(mid) + 8, prefix + 8, len - 8) < 0);
    if (below) lo = mid + 1; else hi = mid;
  }
  equal = false;
  if (lo >= size()) return false;
  take(lo, out);
  // A miss still returns true with the next greater item, and only this flag tells the two apart.
  // A zero length matches the first item.
  equal = std::memcmp(key(lo), prefix, len) == 0;
  return true;
}

}  // namespace vorna::table
