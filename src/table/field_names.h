// The fields of one table by name, for the lookups made on every field read
// and write: a caller names a field ("NSENT07") thousands of times a turn,
// and a scan over the descriptors for each was a large part of that turn.
//
// Owns: the names packed for comparison in a small open-addressing table,
// built once when the table is opened; the descriptors never change after.
// Promises: find() answers exactly as dbf::find_field does (the first field
// whose stored name equals the name with ASCII a-z raised to A-Z; nothing
// else is folded), in a time that does not grow with the field count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "table/table_types.h"

namespace vorna::table {

class FieldNames {
 public:
  FieldNames() = default;
  explicit FieldNames(const std::vector<FieldInfo>& fields);

  // Index of the field, -1 when there is none.
  int find(std::string_view name) const;

 private:
  // A name of up to 16 bytes as it is compared: the bytes with a-z raised,
  // zero-padded, and its length (a name may hold a zero byte). Stored names
  // are at most 11 bytes, the descriptor's name slot; longer ones (never
  // read from a file) are kept aside and scanned.
  static constexpr std::size_t kPacked = 16;
  struct Key {
    std::uint64_t a = 0, b = 0;
    std::uint32_t size = 0;
    bool operator==(const Key&) const = default;
  };
  struct Slot {
    Key key;
    std::int32_t field = -1;  // -1: empty
  };
  static Key key_of(std::string_view name);  // REQUIRES: name.size() <= kPacked
  std::size_t slot_of(const Key& k) const;

  std::vector<Slot> slots_;  // size a power of two, at least twice the names
  std::size_t mask_ = 0;
  std::vector<std::pair<std::string, int>> long_names_;
};

}  // namespace vorna::table
