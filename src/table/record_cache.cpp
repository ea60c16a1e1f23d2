/*
 * Maps 1-based record numbers onto blocks and counts how many leading records of each block are
 * valid. After a miss the caller runs add(), its own file read and filled(), in that order;
 * store() then keeps cached blocks in step with later writes.
 */
#include "table/record_cache.h"

#include <algorithm>
#include <cstring>

namespace vorna::table {
namespace {

std::size_t at_least_one(std::size_t n) { return std::max<std::size_t>(n, 1); }

}  // namespace

// Each initializer uses the members before it, so their declaration order matters. A 100-byte
// record gives 40 per block (4000 bytes); a 5000-byte one gives 1.
RecordCache::RecordCache(std::size_t record_length, std::size_t capacity_bytes)
    : record_length_(at_least_one(record_length)),
      per_block_(static_cast<std::uint32_t>(at_least_one(kBlockBytes / record_length_))),
      blocks_(std::size_t{per_block_} * record_length_, capacity_bytes / (per_block_ * record_length_)) {}

std::uint8_t* RecordCache::add(std::uint32_t recno) {
  auto& f = blocks_.add((recno - 1) / per_block_);
  f.meta.valid = 0;
  return f.bytes.get();
}

void RecordCache::filled(std::uint32_t recno, std::uint32_t records) {
  if (auto* f = blocks_.peek((recno - 1) / per_block_)) f->meta.valid = std::min(records, per_block_);
}

void RecordCache::store(std::uint32_t recno, const std::uint8_t* bytes) {
  if (recno == 0) return;
  auto* f = blocks_.peek((recno - 1) / per_block_);
  if (!f) return;
  const std::uint32_t at = (recno - 1) % per_block_;
  // With 3 valid records, index 3 is appended and index 5 is ignored, since index 4 would count as
  // valid without having been filled.
  if (at > f->meta.valid) return;  // a gap before it: the block stays as it is
  std::memcpy(f->bytes.get() + std::size_t{at} * record_length_, bytes, record_length_);
  if (at == f->meta.valid) ++f->meta.valid;
}

}  // namespace vorna::table
