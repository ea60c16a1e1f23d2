#include "table/page_cache.h"

#include <algorithm>

namespace vorna::table {

PageCache::PageCache(std::size_t capacity) : capacity_(std::max(capacity, kMinimumPages)) {}

std::uint8_t* PageCache::add(std::uint32_t offset) {
  if (std::uint8_t* p = find(offset)) return p;
  const std::size_t page = offset / ntx::kPageSize;
  if (page >= slot_of_.size()) slot_of_.resize(std::max(page + 1, slot_of_.size() * 2), -1);
  std::int32_t f;
  if (!spare_.empty()) {
    f = spare_.back();
    spare_.pop_back();
  } else if (frames_.size() < capacity_) {
    frames_.push_back({std::make_unique<std::uint8_t[]>(ntx::kPageSize), 0, false, false});
    f = static_cast<std::int32_t>(frames_.size() - 1);
  } else {
    // Clock: pass over pages used since the hand last came by.
    for (;;) {
      Frame& fr = frames_[hand_];
      hand_ = (hand_ + 1) % frames_.size();
      if (fr.referenced) {
        fr.referenced = false;
        continue;
      }
      f = static_cast<std::int32_t>(&fr - frames_.data());
      slot_of_[fr.page] = -1;
      --used_;
      break;
    }
  }
  Frame& fr = frames_[f];
  fr.page = static_cast<std::uint32_t>(page);
  fr.in_use = true;
  // A page earns its second chance by being found again; pages read once on
  // a single descent go first, the upper levels that every descent uses stay.
  fr.referenced = false;
  slot_of_[page] = f;
  ++used_;
  return fr.bytes.get();
}

void PageCache::forget(std::uint32_t offset) {
  const std::size_t page = offset / ntx::kPageSize;
  if (page >= slot_of_.size() || slot_of_[page] < 0) return;
  const std::int32_t f = slot_of_[page];
  slot_of_[page] = -1;
  frames_[f].in_use = false;
  frames_[f].referenced = false;
  spare_.push_back(f);
  --used_;
}

void PageCache::clear() {
  std::fill(slot_of_.begin(), slot_of_.end(), -1);
  spare_.clear();
  for (std::size_t i = 0; i < frames_.size(); ++i) {
    frames_[i].in_use = false;
    frames_[i].referenced = false;
    spare_.push_back(static_cast<std::int32_t>(i));
  }
  used_ = 0;
}

}  // namespace vorna::table
