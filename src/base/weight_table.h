// The per-sentence weight table: one number per sentence 1..LASTNAC, held in
// blocks of 4096 (block b is MSENT<b>, its size KSENT<b>). Lives for the run;
// never saved. The exclusion weight takes a sentence out of play.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorna {

class WeightTable {
 public:
  static constexpr long kBlock = 4096;
  static constexpr long long kExcluded = -99999999;

  WeightTable() { init(0); }

  // KOLBL = INT((n - 1) / 4096) + 1 (one block for n = 0); all weights 0.
  void init(long lastnac);
  long KOLBL() const;
  long block_size(long block) const;  // KSENTnnn, block 1..KOLBL
  long entries() const;                // sum of block sizes

  // REQUIRES 1 <= s <= entries(). Outside it (a sentence learned during the
  // run, say) FSENTR reads 0 and FSENTW stores nothing and returns false.
  long long FSENTR(long s) const;
  bool FSENTW(long s, long long value);
  // Greatest weight of 0 or more; ties go to the higher number; 1 when none.
  // Sets PIBLMAX/PIMAX to the runner-up position (see weight_table.cpp).
  long FSENTMAX(int& PIBLMAX, int& PIMAX) const;

 private:
  long lastnac_ = 0;
  std::vector<long long> w_;  // contiguous: block b entry i is w_[(b-1)*4096 + i-1]
  // FSENTMAX's greatest weight of each strip of entries (weight_table.cpp),
  // recomputed for the strips written since it last looked: the answer
  // choice calls it again after taking out a sentence or two.
  mutable std::vector<long long> strip_max_;
  mutable std::vector<std::uint8_t> strip_stale_;
};

}  // namespace vorna
