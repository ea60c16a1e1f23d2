#include "base/table/field_names.h"

#include <algorithm>

namespace vorna::table {
namespace {

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// FNV-1a over the name as the lookup folds it. Stored names are already
// upper case (the header parser raises them), so folding them again is a no-op.
std::size_t folded_hash(std::string_view name) {
  std::uint32_t h = 2166136261u;
  for (char c : name) {
    h ^= static_cast<unsigned char>(upper_ascii(c));
    h *= 16777619u;
  }
  return h;
}

bool same_folded(const std::string& stored, std::string_view name) {
  if (stored.size() != name.size()) return false;
  for (std::size_t k = 0; k < name.size(); ++k)
    if (stored[k] != upper_ascii(name[k])) return false;
  return true;
}

}  // namespace

FieldNames::FieldNames(const std::vector<FieldInfo>& fields) {
  names_.reserve(fields.size());
  for (const auto& f : fields) {
    names_.push_back(f.name);
    longest_ = std::max(longest_, f.name.size());
  }
  std::size_t size = 8;
  while (size < 2 * names_.size()) size *= 2;
  slots_.assign(size, -1);
  mask_ = size - 1;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    std::size_t at = folded_hash(names_[i]) & mask_;
    bool taken = false;
    for (; slots_[at] >= 0 && !taken; at = (at + 1) & mask_)
      taken = same_folded(names_[slots_[at]], names_[i]);
    // A name given twice (foreign files may) answers with its first field.
    if (!taken) slots_[at] = static_cast<std::int32_t>(i);
  }
}

int FieldNames::find(std::string_view name) const {
  if (name.size() > longest_ || slots_.empty()) return -1;
  for (std::size_t at = folded_hash(name) & mask_; slots_[at] >= 0; at = (at + 1) & mask_)
    if (same_folded(names_[slots_[at]], name)) return slots_[at];
  return -1;
}

}  // namespace vorna::table
