// Where the sentence bodies lie in a body file (SENT, or SENTNEW of the
// exchange pair), as the table beside it (NSENT, NSENTNEW) records them:
//   - the bodies stand back to back in the body file, the first at offset 0;
//   - record n's NPOZ is the offset where body n ends, so body n starts where
//     body n - 1 ends (at 0 for the first) and its length is the difference;
//   - record n's deletion flag says body n is stored scrambled.
// This is the one place that reads or writes that layout; the store, the
// export and the exchange pair work on the lists it gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "table/cursor.h"

namespace vorna {

// The end offsets and scrambled flags of a run of sentences, first..last().
struct BodyEnds {
  long first = 1;           // the number of the first sentence listed
  std::uint64_t start = 0;  // where its body begins
  std::vector<std::uint64_t> ends;
  std::vector<bool> scrambled;

  long last() const { return first + static_cast<long>(ends.size()) - 1; }
  // Where body i of the list (0-based) begins, and how long it is.
  std::uint64_t begin_of(std::size_t i) const { return i == 0 ? start : ends[i - 1]; }
  std::uint64_t length_of(std::size_t i) const { return ends[i] - begin_of(i); }
  void add(std::uint64_t end, bool is_scrambled) {
    ends.push_back(end);
    scrambled.push_back(is_scrambled);
  }
};

// An end offset lower than the one before it (or below 0): the table is damaged.
struct BodyEndOutOfOrder {
  long sentence;
  long long end;
  long long previous;
};

// The end offsets and flags of sentences first..last of `t`; `start` is the
// end of sentence first - 1 (0 for the first, and when it is below 0).
// Throws BodyEndOutOfOrder. `t` is left on the record it stood on.
BodyEnds read_body_ends(table::Cursor& t, long first, long last);

// Appends one record to `t` for each body of `e`, its NPOZ counted from
// e.start (so the first body of the list starts the new table's body file)
// and its flag set for a scrambled body. False when an append is refused.
bool append_body_ends(table::Cursor& t, const BodyEnds& e);

// Where the body of sentence `number` begins: the end of the one before,
// 0 for the first. Leaves `t` on `number`.
long long body_start(table::Cursor& t, long number);

}  // namespace vorna
