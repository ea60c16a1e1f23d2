/*
 * Converts between the NPOZ values of a table and a BodyEnds list. read_body_ends walks the
 * records in number order, checking each end against the one before, append_body_ends writes such
 * a list out with offsets counted from its start, and body_start looks up a single body through
 * the record before it.
 */
#include "base/body_ends.h"

#include <algorithm>

namespace vorna {
namespace {

constexpr std::string_view kEnd = "NPOZ";

}  // namespace

BodyEnds read_body_ends(table::Cursor& t, long first, long last) {
  const std::uint32_t record = t.recno();
  BodyEnds e;
  e.first = first;
  if (first > 1) {
    t.go_to(first - 1);
    e.start = static_cast<std::uint64_t>(std::max<table::Number>(0, t.num(kEnd)));
  }
  if (last >= first) {
    e.ends.reserve(static_cast<std::size_t>(last - first + 1));
    e.scrambled.reserve(e.ends.capacity());
  }
  const int end_field = t.field_number(kEnd);
  std::uint64_t previous = e.start;
  for (long n = first; n <= last; ++n) {
    t.go_to(n);
    const table::Number end = table::stored_number(t.field_view(end_field));
    // The sign is tested first because a negative number cast to unsigned would look huge and
    // pass. Equal ends are accepted as an empty body: start 100 with ends 130 and 130 gives
    // lengths 30 and 0.
    if (end < 0 || static_cast<std::uint64_t>(end) < previous) {
      t.go_to(record);
      throw BodyEndOutOfOrder{n, end, static_cast<long long>(previous)};
    }
    e.add(static_cast<std::uint64_t>(end), t.deleted());
    previous = static_cast<std::uint64_t>(end);
  }
  t.go_to(record);
  return e;
}

bool append_body_ends(table::Cursor& t, const BodyEnds& e) {
  for (std::size_t i = 0; i < e.ends.size(); ++i) {
    if (!t.append_blank()) return false;
    // With start 100, ends 130 and 150 are stored as 30 and 50.
    t.put(kEnd, static_cast<table::Number>(e.ends[i] - e.start));
    if (e.scrambled[i]) t.set_deleted(true);
  }
  return true;
}

long long body_start(table::Cursor& t, long number) {
  long long start = 0;
  if (number > 1) {
    t.go_to(number - 1);
    start = t.num(kEnd);
  }
  t.go_to(number);
  return start;
}

}  // namespace vorna
