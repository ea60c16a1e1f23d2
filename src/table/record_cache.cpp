#include "table/record_cache.h"

#include <algorithm>
#include <cstring>

namespace vorna::table {

RecordCache::RecordCache(std::size_t record_length, std::size_t capacity_bytes)
    : record_length_(std::max<std::size_t>(record_length, 1)),
      per_block_(static_cast<std::uint32_t>(std::max<std::size_t>(1, kBlockBytes / record_length_))),
      capacity_(std::max<std::size_t>(1, capacity_bytes / (per_block_ * record_length_))) {}

std::uint8_t* RecordCache::add(std::uint32_t recno) {
  const std::size_t block = (recno - 1) / per_block_;
  if (block < slot_of_.size() && slot_of_[block] >= 0) {
    Frame& f = frames_[slot_of_[block]];
    f.valid = 0;
    return f.bytes.get();
  }
  if (block >= slot_of_.size()) slot_of_.resize(std::max(block + 1, slot_of_.size() * 2), -1);
  std::int32_t f;
  if (!spare_.empty()) {
    f = spare_.back();
    spare_.pop_back();
  } else if (frames_.size() < capacity_) {
    frames_.push_back({std::make_unique<std::uint8_t[]>(std::size_t{per_block_} * record_length_), 0, 0, false});
    f = static_cast<std::int32_t>(frames_.size() - 1);
  } else {
    // Clock: pass over blocks used since the hand last came by.
    for (;;) {
      Frame& fr = frames_[hand_];
      hand_ = (hand_ + 1) % frames_.size();
      if (fr.referenced) {
        fr.referenced = false;
        continue;
      }
      f = static_cast<std::int32_t>(&fr - frames_.data());
      slot_of_[fr.block] = -1;
      --used_;
      break;
    }
  }
  Frame& fr = frames_[f];
  fr.block = static_cast<std::uint32_t>(block);
  fr.valid = 0;
  // A block earns its second chance by being found again.
  fr.referenced = false;
  slot_of_[block] = f;
  ++used_;
  return fr.bytes.get();
}

void RecordCache::filled(std::uint32_t recno, std::uint32_t records) {
  const std::size_t block = (recno - 1) / per_block_;
  if (block >= slot_of_.size() || slot_of_[block] < 0) return;
  frames_[slot_of_[block]].valid = std::min(records, per_block_);
}

void RecordCache::store(std::uint32_t recno, const std::uint8_t* bytes) {
  if (recno == 0) return;
  const std::size_t block = (recno - 1) / per_block_;
  if (block >= slot_of_.size() || slot_of_[block] < 0) return;
  Frame& f = frames_[slot_of_[block]];
  const std::uint32_t at = (recno - 1) % per_block_;
  if (at > f.valid) return;  // a gap before it: the block stays as it is
  std::memcpy(f.bytes.get() + std::size_t{at} * record_length_, bytes, record_length_);
  if (at == f.valid) ++f.valid;
}

void RecordCache::clear() {
  std::fill(slot_of_.begin(), slot_of_.end(), -1);
  spare_.clear();
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    frames_[i].valid = 0;
    frames_[i].referenced = false;
    spare_.push_back(static_cast<std::int32_t>(i));
  }
  used_ = 0;
}

}  // namespace vorna::table
