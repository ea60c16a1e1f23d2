// The fields of one table by name, for the lookups made on every field read
// and write: a caller names a field ("NSENT07") thousands of times a turn,
// and a scan over the descriptors for each was a large part of that turn.
//
// Owns: a copy of the names and a small open-addressing table over them,
// built once when the table is opened; the descriptors never change after.
// Promises: find() answers exactly as dbf::find_field does (the first field
// whose stored name equals the name with ASCII a-z raised to A-Z; nothing
// else is folded), in a time that does not grow with the field count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/table/workspace.h"

namespace vorna::table {

class FieldNames {
 public:
  FieldNames() = default;
  explicit FieldNames(const std::vector<FieldInfo>& fields);

  // Index of the field, -1 when there is none.
  int find(std::string_view name) const;

 private:
  std::vector<std::string> names_;
  std::vector<std::int32_t> slots_;  // field index, or -1; size a power of two
  std::size_t mask_ = 0;
  // A name longer than every stored one needs no hashing (stored names are at
  // most 11 bytes, the descriptor's name slot).
  std::size_t longest_ = 0;
};

}  // namespace vorna::table
