// A bounded cache of equal-sized byte frames keyed by a small dense number
// (an index page's number, a block of records), evicted by the clock
// algorithm: a hit only sets a flag, which keeps lookups cheap. The index's
// page cache and the table's record cache are both this one cache.
//
// Owns the frame bytes. Each frame carries a `Meta` for its user (how many
// records of a block are valid, say), reset when a frame is given to a new key.
// A frame returned by find / add stays valid until the next add, forget or
// clear.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace vorna::table {

template <class Meta>
class ClockCache {
 public:
  struct Frame {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t key = 0;
    bool referenced = false;
    Meta meta{};
  };

  // At least one frame, whatever `capacity` says.
  ClockCache(std::size_t frame_bytes, std::size_t capacity)
      : frame_bytes_(frame_bytes), capacity_(std::max<std::size_t>(capacity, 1)) {}
  ClockCache(const ClockCache&) = delete;
  ClockCache& operator=(const ClockCache&) = delete;

  std::size_t capacity() const { return capacity_; }
  std::size_t size() const { return used_; }

  // The frame of `key`, or nullptr; marks it used, so the hand passes it once.
  Frame* find(std::size_t key) {
    Frame* f = peek(key);
    if (f) f->referenced = true;
    return f;
  }
  // The same without marking it used.
  Frame* peek(std::size_t key) {
    if (key >= slot_of_.size() || slot_of_[key] < 0) return nullptr;
    return &frames_[slot_of_[key]];
  }

  // The frame of `key`: the one it has, else a fresh one (its Meta reset),
  // evicting a frame not used since the hand last came by when full. A new
  // frame earns its second chance only by being found again, so frames read
  // once go first and the ones every lookup uses stay.
  Frame& add(std::size_t key) {
    if (Frame* f = peek(key)) return *f;
    if (key >= slot_of_.size()) slot_of_.resize(std::max(key + 1, slot_of_.size() * 2), -1);
    std::int32_t f;
    if (!spare_.empty()) {
      f = spare_.back();
      spare_.pop_back();
    } else if (frames_.size() < capacity_) {
      frames_.push_back({std::make_unique_for_overwrite<std::uint8_t[]>(frame_bytes_)});  // filled by the caller
      f = static_cast<std::int32_t>(frames_.size() - 1);
    } else {
      for (;;) {
        Frame& fr = frames_[hand_];
        hand_ = (hand_ + 1) % frames_.size();
        if (fr.referenced) {
          fr.referenced = false;
          continue;
        }
        f = static_cast<std::int32_t>(&fr - frames_.data());
        slot_of_[fr.key] = -1;
        --used_;
        break;
      }
    }
    Frame& fr = frames_[f];
    fr.key = key;
    fr.referenced = false;
    fr.meta = Meta{};
    slot_of_[key] = f;
    ++used_;
    return fr;
  }

  void forget(std::size_t key) {
    if (key >= slot_of_.size() || slot_of_[key] < 0) return;
    const std::int32_t f = slot_of_[key];
    slot_of_[key] = -1;
    frames_[f].referenced = false;
    spare_.push_back(f);
    --used_;
  }

  void clear() {
    std::fill(slot_of_.begin(), slot_of_.end(), -1);
    spare_.clear();
    for (std::size_t i = 0; i < frames_.size(); ++i) {
      frames_[i].referenced = false;
      spare_.push_back(static_cast<std::int32_t>(i));
    }
    used_ = 0;
  }

 private:
  std::size_t frame_bytes_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  std::vector<Frame> frames_;
  std::vector<std::int32_t> slot_of_;  // frame of each key, -1 when not cached
  std::vector<std::int32_t> spare_;   // frames holding no key
  std::size_t hand_ = 0;
};

}  // namespace vorna::table
