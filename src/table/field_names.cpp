#include "table/field_names.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vorna::table {
namespace {

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_folded(const std::string& stored, std::string_view name) {
  if (stored.size() != name.size()) return false;
  for (std::size_t k = 0; k < name.size(); ++k)
    if (stored[k] != upper_ascii(name[k])) return false;
  return true;
}

// Eight bytes at once with a-z raised to A-Z and every other byte kept
// (bytes above 127 too, which upper_ascii leaves alone).
std::uint64_t upper_ascii8(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  const std::uint64_t low7 = x & ~kHigh;
  const std::uint64_t from_a = low7 + (0x80 - 'a') * kOnes;      // high bit: byte >= 'a'
  const std::uint64_t past_z = low7 + (0x80 - 'z' - 1) * kOnes;  // high bit: byte > 'z'
  const std::uint64_t lower = from_a & ~past_z & ~x & kHigh;
  return x - (lower >> 2);  // 0x80 >> 2 = 0x20 off each lower-case letter
}

// Up to eight bytes as one word, first byte lowest; fixed-size copies only,
// which compile to plain loads (a copy of a length known only at run time
// is a library call, dearer than the whole lookup).
std::uint64_t load_upto8(const char* p, std::size_t n) {
  if constexpr (std::endian::native != std::endian::little) {
    std::uint64_t w = 0;
    for (std::size_t i = 0; i < n; ++i) w |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    return w;
  }
  auto load = [p](std::size_t at, auto word) {
    std::memcpy(&word, p + at, sizeof word);
    return static_cast<std::uint64_t>(word);
  };
  // Two overlapping loads where the length lies between two word sizes: the
  // bytes both hold are the same bytes.
  if (n == 8) return load(0, std::uint64_t{});
  if (n >= 4) return load(0, std::uint32_t{}) | load(n - 4, std::uint32_t{}) << (8 * (n - 4));
  if (n >= 2) return load(0, std::uint16_t{}) | load(n - 2, std::uint16_t{}) << (8 * (n - 2));
  return n == 1 ? load(0, std::uint8_t{}) : 0;
}

}  // namespace

FieldNames::Key FieldNames::key_of(std::string_view name) {
  const std::size_t n = name.size();
  const std::uint64_t a = load_upto8(name.data(), std::min<std::size_t>(n, 8));
  const std::uint64_t b = n > 8 ? load_upto8(name.data() + 8, n - 8) : 0;
  return {upper_ascii8(a), upper_ascii8(b), static_cast<std::uint32_t>(n)};
}

std::size_t FieldNames::slot_of(const Key& k) const {
  // Names that differ only in their last bytes ("NSENT01", "NSENT02") differ
  // only in the high bits of `a`: those are folded down before the mix.
  std::uint64_t h = k.a ^ (k.b * 0x9E3779B97F4A7C15ull) ^ k.size;
  h ^= h >> 32;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 29;
  return static_cast<std::size_t>(h) & mask_;
}

FieldNames::FieldNames(const std::vector<FieldInfo>& fields) {
  std::size_t size = 8;
  while (size < 2 * fields.size()) size *= 2;
  slots_.assign(size, Slot{});
  mask_ = size - 1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string& name = fields[i].name;
    // Stored names are upper case already (the header parser raises them);
    // one holding a-z could never be asked for, since a lookup raises the
    // name it is given, and so is left out.
    const bool askable = std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (!askable) continue;
    if (name.size() > kPacked) {
      long_names_.push_back({name, static_cast<int>(i)});
      continue;
    }
    const Key k = key_of(name);
    std::size_t at = slot_of(k);
    bool taken = false;
    for (; slots_[at].field >= 0 && !taken; at = (at + 1) & mask_) taken = slots_[at].key == k;
    // A name given twice (foreign files may) answers with its first field.
    if (!taken) slots_[at] = {k, static_cast<std::int32_t>(i)};
  }
}

int FieldNames::find(std::string_view name) const {
  if (name.size() > kPacked) {
    for (const auto& [stored, field] : long_names_)
      if (same_folded(stored, name)) return field;
    return -1;
  }
  if (slots_.empty()) return -1;
  const Key k = key_of(name);
  for (std::size_t at = slot_of(k); slots_[at].field >= 0; at = (at + 1) & mask_)
    if (slots_[at].key == k) return slots_[at].field;
  return -1;
}

}  // namespace vorna::table
