/*
 * Page frames are reused rather than freed, and linked by index from the most recently used at the
 * head to the least at the tail. The map leads from a file offset to its frame. A frame is either
 * in both the map and the list, or waiting in the spare list.
 */
#include "base/table/page_cache.h"

#include <algorithm>

namespace vorna::table {

PageCache::PageCache(std::size_t capacity) : capacity_(std::max(capacity, kMinimumPages)) {
  map_.reserve(std::min<std::size_t>(capacity_, 1u << 16));
}

// The frame must be in the list: unlinking one already detached, with both links at -1, would
// reset head and tail and lose the whole list.
void PageCache::unlink(int f) {
  Frame& fr = *frames_[f];
  if (fr.prev >= 0) frames_[fr.prev]->next = fr.next; else head_ = fr.next;
  if (fr.next >= 0) frames_[fr.next]->prev = fr.prev; else tail_ = fr.prev;
  fr.prev = fr.next = -1;
}

void PageCache::push_front(int f) {
  Frame& fr = *frames_[f];
  fr.prev = -1;
  fr.next = head_;
  if (head_ >= 0) frames_[head_]->prev = f;
  head_ = f;
  if (tail_ < 0) tail_ = f;
}

std::uint8_t* PageCache::find(std::uint32_t offset) {
  auto it = map_.find(offset);
  if (it == map_.end()) return nullptr;
  if (it->second != head_) {
    unlink(it->second);
    push_front(it->second);
  }
  return frames_[it->second]->bytes;
}

std::uint8_t* PageCache::add(std::uint32_t offset) {
  auto it = map_.find(offset);
  if (it != map_.end()) {
    unlink(it->second);
    push_front(it->second);
    return frames_[it->second]->bytes;
  }
  int f;
  if (!spare_.empty()) {
    f = spare_.back();
    spare_.pop_back();
  } else if (frames_.size() < capacity_) {
    frames_.push_back(std::make_unique<Frame>());
    f = static_cast<int>(frames_.size() - 1);
  } else {
    // The map entry is erased while the frame still holds its old offset, which is overwritten
    // below.
    f = tail_;
    unlink(f);
    map_.erase(frames_[f]->offset);
  }
  frames_[f]->offset = offset;
  map_.emplace(offset, f);
  push_front(f);
  return frames_[f]->bytes;
}

void PageCache::forget(std::uint32_t offset) {
  auto it = map_.find(offset);
  if (it == map_.end()) return;
  unlink(it->second);
  spare_.push_back(it->second);
  map_.erase(it);
}

void PageCache::clear() {
  map_.clear();
  spare_.clear();
  // Links left in the frames do no harm, as push_front sets both.
  for (std::size_t i = 0; i < frames_.size(); ++i) spare_.push_back(static_cast<int>(i));
  head_ = tail_ = -1;
}

}  // namespace vorna::table
