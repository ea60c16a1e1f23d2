// FSENTMAX scans the table in sentence order and keeps the entry whose weight
// is greater than or equal to the running maximum (which starts at 0), noting
// the entry it replaces as the runner-up (PIBLMAX, PIMAX):
//
//   MAX = 0; IMAX = 1; IBLMAX = 1
//   for every entry (b, i):  if w >= MAX: MAX = w; PIMAX = IMAX; IMAX = i;
//                                         PIBLMAX = IBLMAX; IBLMAX = b
//
// It runs once per answer over every sentence, so it is computed here from
// whole-array passes instead of entry-by-entry updates:
//   - the winner is the LAST entry holding the greatest weight M (ties go to
//     the higher number because the test is >=); M < 0 means no update at all:
//     result 1 and the runner-up untouched;
//   - the runner-up is the update just before the winner: an earlier entry
//     holding M when there is one; otherwise the last entry holding the
//     greatest weight before the winner, provided that weight is 0 or more;
//     otherwise nothing was updated before the winner and the runner-up is the
//     start value, entry 1 of block 1.
// The table is read once, keeping each strip's greatest weight (kept between
// calls for the strips not written since); the loops
// are branch-free over fixed strips so the compiler keeps them at memory
// speed; the tests check this against the scan above.
#include "base/weight_table.h"

#include <algorithm>
#include <vector>

namespace vorna {
namespace {

constexpr std::size_t kStrip = WeightTable::kStrip;

template <class T>
long long max_of(const T* v, std::size_t n) {
  T m0 = v[0], m1 = v[0], m2 = v[0], m3 = v[0];
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    m0 = std::max(m0, v[i]);
    m1 = std::max(m1, v[i + 1]);
    m2 = std::max(m2, v[i + 2]);
    m3 = std::max(m3, v[i + 3]);
  }
  for (; i < n; ++i) m0 = std::max(m0, v[i]);
  return static_cast<long long>(std::max(std::max(m0, m1), std::max(m2, m3)));
}

// Last position below `end` holding `x`, or `end` when there is none.
template <class T>
std::size_t last_index_of(const T* v, std::size_t end, long long x) {
  std::size_t hi = end;
  while (hi > 0) {
    const std::size_t lo = hi > kStrip ? hi - kStrip : 0;
    bool any = false;
    for (std::size_t i = lo; i < hi; ++i) any |= (v[i] == x);
    if (any) {
      for (std::size_t i = hi; i-- > lo;)
        if (v[i] == x) return i;
    }
    hi = lo;
  }
  return end;
}

}  // namespace

void WeightTable::init(long lastnac) {
  lastnac_ = std::max(lastnac, 0L);
  size_ = static_cast<std::size_t>(lastnac_ == 0 ? kBlock : lastnac_);
  widened_ = false;
  narrow_.assign(size_, 0);
  wide_.clear();
  wide_.shrink_to_fit();
  const std::size_t strips = (size_ + kStrip - 1) / kStrip;
  strip_max_.assign(strips, 0);
  strip_stale_.assign(strips, 1);
}

long WeightTable::KOLBL() const { return (lastnac_ - 1) / kBlock + 1; }

long WeightTable::block_size(long block) const {
  if (block < 1 || block > KOLBL()) return 0;
  if (block < KOLBL()) return kBlock;
  const long rest = lastnac_ % kBlock;
  return rest == 0 ? kBlock : rest;
}

void WeightTable::widen() {
  wide_.assign(narrow_.begin(), narrow_.end());
  narrow_.clear();
  narrow_.shrink_to_fit();
  widened_ = true;
}

long WeightTable::FSENTMAX(int& PIBLMAX, int& PIMAX) const {
  return widened_ ? search(wide_.data(), PIBLMAX, PIMAX) : search(narrow_.data(), PIBLMAX, PIMAX);
}

template <class T>
long WeightTable::search(const T* v, int& PIBLMAX, int& PIMAX) const {
  const std::size_t n = size_;
  if (n == 0) return 1;
  // The greatest weight of each strip (of those written since the last call:
  // one pass over the table after a weighting); every later question is
  // answered from those and at most a strip or two.
  const std::size_t strips = strip_max_.size();
  for (std::size_t s = 0; s < strips; ++s) {
    if (!strip_stale_[s]) continue;
    strip_max_[s] = max_of(v + s * kStrip, std::min(kStrip, n - s * kStrip));
    strip_stale_[s] = 0;
  }
  const long long top = max_of(strip_max_.data(), strips);
  if (top < 0) return 1;  // nothing is 0 or more: no update, runner-up kept

  // Last position below `end` holding `x`: the strip of `end` up to it, then
  // the last earlier strip whose greatest weight is at least `x` and holds it.
  // `x` is at least every weight before `end`, so a strip whose greatest is
  // `x` holds it, and none has a greater one.
  const auto last_before = [&](std::size_t end, long long x) -> std::size_t {
    const std::size_t lo = end / kStrip * kStrip;
    const std::size_t in_strip = last_index_of(v + lo, end - lo, x);
    if (in_strip != end - lo) return lo + in_strip;
    for (std::size_t s = end / kStrip; s-- > 0;)
      if (strip_max_[s] == x) return s * kStrip + last_index_of(v + s * kStrip, kStrip, x);
    return end;
  };
  const std::size_t last = last_before(n, top);
  std::size_t prev = 0;
  const std::size_t tie = last_before(last, top);
  if (tie != last) {
    prev = tie;
  } else if (last > 0) {
    const std::size_t lo = last / kStrip * kStrip;
    long long before = lo < last ? max_of(v + lo, last - lo) : strip_max_[0];
    for (std::size_t s = 0; s < last / kStrip; ++s) before = std::max(before, strip_max_[s]);
    if (before >= 0) prev = last_before(last, before);
  }
  PIBLMAX = static_cast<int>(prev / kBlock) + 1;
  PIMAX = static_cast<int>(prev % kBlock) + 1;
  return static_cast<long>(last) + 1;
}

}  // namespace vorna
