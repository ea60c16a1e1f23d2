// The per-sentence weight table: one number per sentence 1..LASTNAC, held in
// blocks of 4096 (block b is MSENT<b>, its size KSENT<b>). Lives for the run;
// never saved. The exclusion weight takes a sentence out of play.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace vorna {

class WeightTable {
 public:
  static constexpr long kBlock = 4096;
  static constexpr long long kExcluded = -99999999;
  // FSENTMAX keeps the greatest weight of each strip of this many entries.
  static constexpr std::size_t kStrip = 64;

  WeightTable() { init(0); }

  // KOLBL = INT((n - 1) / 4096) + 1 (one block for n = 0); all weights 0.
  void init(long lastnac);
  long KOLBL() const;
  long block_size(long block) const;  // KSENTnnn, block 1..KOLBL
  long entries() const { return static_cast<long>(size_); }  // sum of block sizes

  // REQUIRES 1 <= s <= entries(). Outside it (a sentence learned during the
  // run, say) FSENTR reads 0 and FSENTW stores nothing and returns false.
  long long FSENTR(long s) const {
    if (s < 1 || s > entries()) return 0;
    const std::size_t i = static_cast<std::size_t>(s - 1);
    return widened_ ? wide_[i] : narrow_[i];
  }
  bool FSENTW(long s, long long value) {
    if (s < 1 || s > entries()) return false;
    const std::size_t i = static_cast<std::size_t>(s - 1);
    if (!widened_ && !fits_narrow(value)) widen();
    const long long old = FSENTR(s);
    if (widened_)
      wide_[i] = value;
    else
      narrow_[i] = static_cast<std::int32_t>(value);
    // A strip's greatest weight follows every write that does not lower the
    // weight that was greatest; only such a lowering (an exclusion) leaves
    // the strip to be looked at again. A weighting only raises weights, so
    // the answer after it reads no strip again.
    const std::size_t strip = i / kStrip;
    if (value >= strip_max_[strip])
      strip_max_[strip] = value;
    else if (old >= strip_max_[strip])
      strip_stale_[strip] = 1;
    return true;
  }
  // The weighting's loop over one list of references: for each sentence s
  // of sentences[0..n) with 1 <= s <= `last` whose weight is 0 or more,
  // g = gain(s); a g above 0 is added to the weight and told(s, g) called.
  // What FSENTR and FSENTW would do one by one, with the table's own
  // pointers held in registers for the whole list. `gain` may be called
  // twice for one sentence and must give the same number.
  template <class Sentence, class Gain, class Told>
  void raise(const Sentence* sentences, std::size_t n, long last, Gain&& gain, Told&& told) {
    std::size_t done = 0;
    if (!widened_) {
      done = raise_in(narrow_.data(), sentences, n, last, gain, told);
      if (done == n) return;
      widen();
    }
    raise_in(wide_.data(), sentences + done, n - done, last, gain, told);
  }
  // Greatest weight of 0 or more; ties go to the higher number; 1 when none.
  // Sets PIBLMAX/PIMAX to the runner-up position (see weight_table.cpp).
  long FSENTMAX(int& PIBLMAX, int& PIMAX) const;

 private:
  static bool fits_narrow(long long value) {
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
  }
  // From now on the weights are held in 64 bits.
  void widen();
  // FSENTMAX over the weights held in `v` (weight_table.cpp).
  template <class T>
  long search(const T* v, int& PIBLMAX, int& PIMAX) const;
  // raise() over the weights held in `w`; the number of sentences done,
  // less than n when that sentence's new weight does not fit a T (nothing
  // is then written for it).
  template <class T, class Sentence, class Gain, class Told>
  std::size_t raise_in(T* w, const Sentence* sentences, std::size_t n, long last, Gain& gain, Told& told) {
    long long* const strip_max = strip_max_.data();
    const long top = std::max(0L, std::min(last, entries()));
    for (std::size_t k = 0; k < n; ++k) {
      const long s = static_cast<long>(sentences[k]);
      // One unsigned test for 1 <= s <= top.
      const std::size_t i = static_cast<std::size_t>(s - 1);
      if (i >= static_cast<std::size_t>(top)) continue;
      const long long current = w[i];
      if (current < 0) continue;
      const long long g = gain(s);
      if (g <= 0) continue;
      // 0 <= current < current + g: only the top of T's range can be passed.
      const long long value = current + g;
      if constexpr (sizeof(T) < sizeof(long long))
        if (value > std::numeric_limits<T>::max()) return k;
      w[i] = static_cast<T>(value);
      // Only raised: the strip's greatest weight follows without a look back.
      long long& greatest = strip_max[i / kStrip];
      greatest = std::max(greatest, value);
      told(s, g);
    }
    return n;
  }

  long lastnac_ = 0;
  std::size_t size_ = 0;
  // Every weight is held in 32 bits until one does not fit; the whole table
  // then moves to 64 bits for the rest of the run. A turn reads and writes
  // weights scattered over the whole table, and at half the room more of it
  // stays in the processor's cache.
  bool widened_ = false;
  std::vector<std::int32_t> narrow_;  // block b entry i is at (b-1)*4096 + i-1
  std::vector<long long> wide_;
  // The greatest weight of each strip of kStrip entries, for FSENTMAX
  // (weight_table.cpp). Kept up by FSENTW and raise(); a stale strip's is
  // recomputed at FSENTMAX's next call.
  mutable std::vector<long long> strip_max_;
  mutable std::vector<std::uint8_t> strip_stale_;
};

}  // namespace vorna
