#include "base/use_counts.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "table/keep_selection.h"

namespace vorna {
namespace {

std::int32_t clamped(table::Number n) {
  // KOLISP is one digit in this program's bases; a foreign base's wider
  // field still divides the gain to nothing at these bounds.
  return static_cast<std::int32_t>(std::clamp<table::Number>(n, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void UseCounts::reset() {
  held_ = false;
  counts_.clear();
  compact_.clear();
  said_.clear();
  fields_.clear();
  width_ = 0;
}

void UseCounts::new_turn() {
  if (!exclusive_) held_ = false;
}

void UseCounts::set(long s, long count) {
  if (!held_ || s < 1 || s >= static_cast<long>(counts_.size())) return;
  held_count(static_cast<std::size_t>(s), clamped(count));
  // The stored bytes are not known here: the next load parses this count
  // again whatever the table holds.
  if (width_ > 0) std::memset(fields_.data() + static_cast<std::size_t>(s - 1) * width_, 0, width_);
}

void UseCounts::load(table::Workspace& ws, long sentences) {
  const table::KeepSelection keep(ws);
  ws.select("NSENT");
  const int field = ws.field_number("KOLISP");
  const unsigned offset = ws.field_offset(field);
  const unsigned width = ws.fields()[static_cast<std::size_t>(field)].width;
  const std::size_t length = ws.record_length();
  exclusive_ = ws.opened_exclusive();
  const std::size_t n = static_cast<std::size_t>(std::max(0L, sentences));

  // A layout other than the one the held bytes were read with starts afresh.
  if (width != width_ || counts_.size() != n + 1) {
    width_ = width;
    counts_.assign(n + 1, 0);
    compact_.assign(n + 1, 0);
    said_.assign(n / 64 + 1, 0);
    fields_.assign(n * width, 0);
  }
  // Bytes 0 never stand in a numeric field, so every count held as such
  // (a new array, or one set() changed) is parsed.
  constexpr std::uint32_t kPerRead = 1 << 16;
  chunk_.resize(std::min<std::size_t>(n, kPerRead) * length);
  std::uint8_t* const chunk = chunk_.data();
  // Opened shared, every turn compares every count, so the comparison is
  // kept to a few instructions a record: this program's counts are one
  // byte wide, and a field is never longer than a few.
  const auto reread = [&](std::size_t s, const std::uint8_t* stored) {
    std::memcpy(fields_.data() + (s - 1) * width, stored, width);
    held_count(s, clamped(table::stored_number({reinterpret_cast<const char*>(stored), width})));
  };
  for (std::size_t first = 1; first <= n; first += kPerRead) {
    const std::uint32_t want = static_cast<std::uint32_t>(std::min<std::size_t>(kPerRead, n - first + 1));
    const std::uint32_t got = std::min(want, ws.read_records(static_cast<std::uint32_t>(first), want, chunk));
    const std::uint8_t* held = fields_.data() + (first - 1) * width;
    const std::uint8_t* stored = chunk + offset;
    if (width == 1) {
      for (std::uint32_t k = 0; k < got; ++k, stored += length)
        if (held[k] != *stored) reread(first + k, stored);
    } else {
      for (std::uint32_t k = 0; k < got; ++k, stored += length, held += width)
        if (std::memcmp(held, stored, width) != 0) reread(first + k, stored);
    }
    // Records the table no longer has count 0.
    for (std::uint32_t k = got; k < want; ++k) {
      held_count(first + k, 0);
      std::memset(fields_.data() + (first + k - 1) * width, 0, width);
    }
  }
  held_ = true;
}

}  // namespace vorna
