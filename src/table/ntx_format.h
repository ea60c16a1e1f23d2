// The NTX index layout: a file of 1024-byte pages, page 0 the header, every
// other page a B-tree node. Page addresses in the file are byte offsets.
//
// Header page:
// | offset | size | content                                                |
// |--------|------|--------------------------------------------------------|
// | 0      | 2    | signature 0x0006                                       |
// | 2      | 2    | version: bumped (mod 65536) by every change            |
// | 4      | 4    | byte offset of the root page                           |
// | 8      | 4    | byte offset of the first free page, 0 when none        |
// | 12     | 2    | item size = key size + 8                               |
// | 14     | 2    | key size (1..256)                                      |
// | 16     | 2    | key decimals (0)                                       |
// | 18     | 2    | M, maximum keys per page                               |
// | 20     | 2    | M / 2                                                  |
// | 22     | 256  | key expression, 0x00-padded                            |
// | 278    | 1    | unique flag   | 280 | 1 | descending flag | rest 0x00  |
//
// Node page:
// | 0                 | 2             | n, keys in the page                  |
// | 2                 | 2 (M + 1)     | in-page offsets of item slots 0..M   |
// | 2 (M + 2)         | (M+1) items   | item slots                           |
// Item: left child page offset (4, 0 in a leaf), record number (4), key.
// Key i of the page is the item at offset[i]; item n holds only the child
// to the right of the last key. A free page keeps the next free page's
// offset in the child field of its item 0.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "table/le_bytes.h"

namespace vorna::table::ntx {

inline constexpr std::size_t kPageSize = 1024;
inline constexpr std::uint16_t kSignature = 0x0006;
inline constexpr unsigned kMaxKeySize = 256;
inline constexpr std::size_t kExpressionSize = 256;
// Every message of a damaged index begins so (the checker, which reports the
// page faults by themselves, takes it off).
inline constexpr std::string_view kDamagedPrefix = "индекс повреждён: ";
// Bounds any descent through the tree: a deeper tree can only be a damaged
// one (pages pointing back up), and following it would never end.
inline constexpr unsigned kMaxDepth = 48;

// M for a key size: (1024 - 2) / (key size + 10) - 1, less one when odd and above 2.
unsigned max_keys_for(unsigned key_size);

struct Header {
  std::uint16_t signature = kSignature;
  std::uint16_t version = 0;
  std::uint32_t root = 0;
  std::uint32_t free_head = 0;
  unsigned item_size = 0;
  unsigned key_size = 0;
  unsigned key_decimals = 0;
  unsigned max_keys = 0;
  unsigned half = 0;
  std::string expression;
  bool unique = false;
  bool descending = false;
};

// Parses the header page; checks every size and offset against the file.
// Throws TableError naming `file` and the fault.
Header parse_header(const std::uint8_t* page, std::size_t size, std::uint64_t file_size,
                    const std::string& file);
void encode_header(const Header& h, std::uint8_t* page);
// A header for a new, empty index with these key properties.
Header new_header(unsigned key_size, const std::string& expression);

// True when `offset` can address a node page of a file of `file_size` bytes.
inline bool valid_page_offset(std::uint64_t offset, std::uint64_t file_size) {
  return offset >= kPageSize && offset % kPageSize == 0 && offset + kPageSize <= file_size;
}

// A view over one node page held in memory (1024 bytes). Does not own it.
class Node {
 public:
  Node(std::uint8_t* page, const Header& h)
      : p_(page), max_keys_(h.max_keys), item_size_(h.item_size), key_size_(h.key_size) {}

  unsigned count() const { return get_u16(p_); }
  std::uint16_t slot(unsigned i) const { return get_u16(p_ + 2 + 2 * i); }
  std::uint8_t* item(unsigned i) const { return p_ + slot(i); }
  std::uint32_t child(unsigned i) const { return get_u32(item(i)); }
  std::uint32_t recno(unsigned i) const { return get_u32(item(i) + 4); }
  const std::uint8_t* key(unsigned i) const { return item(i) + 8; }
  bool leaf() const { return child(0) == 0; }
  void set_child(unsigned i, std::uint32_t page) { put_u32(item(i), page); }
  void set_entry(unsigned i, std::uint32_t recno, const std::uint8_t* key) {
    put_u32(item(i) + 4, recno);
    std::memcpy(item(i) + 8, key, key_size_);
  }
  unsigned first_slot_offset() const { return 2 + 2 * (max_keys_ + 1); }

  // An empty page: n = 0, slots in order, every item zero.
  void init_empty();
  // Inserts a key at position i (0..n), whose left child is `child`.
  // REQUIRES: count() < max keys. Reuses the spare slot after item n, so
  // only the offset table shifts.
  void insert(unsigned i, std::uint32_t child, std::uint32_t recno, const std::uint8_t* key);
  // Removes key i (0..n-1) together with its left child pointer.
  void erase(unsigned i);
  // Writes n items (+ the right child) from `items`, packed item_size each,
  // into consecutive slots.
  void assign(const std::uint8_t* items, unsigned n);
  // Copies items 0..n into `out` packed, in key order.
  void gather(std::uint8_t* out) const;

  // Checks the page read from offset `at` of a file of `file_size` bytes
  // (kUnknownSize: children are checked when read): key count, slot
  // offsets, child pointers. Throws TableError naming `file`.
  static constexpr std::uint64_t kUnknownSize = ~std::uint64_t{0} >> 1;
  void validate(std::uint32_t at, std::uint64_t file_size, const std::string& file) const;

 private:
  std::uint8_t* p_;
  unsigned max_keys_;
  unsigned item_size_;
  unsigned key_size_;
};

}  // namespace vorna::table::ntx
