// A table that this program only reads, held whole in memory: its records,
// the items of each of its open indexes in index order, and what its files
// looked like when the copy was taken.
//
// Owns: the copies (plain arrays; nothing of the files stays open here).
// Promises: MemoryIndex navigates exactly as NtxIndex does over the same
// items (first, last, next after and previous before an item, seek of a
// key's first bytes with the next greater item on a miss), so a work area
// answers the same from it as from the file. A copy is taken only of an
// index whose items lie in index order (bytes as unsigned, then record
// number); whether the files changed since is up to the caller to ask
// (same_files()), since only the caller knows when another copy may write.
#pragma once

#include <cstdint>
#include <vector>

#include "table/env.h"
#include "table/ntx_index.h"

namespace vorna::table {

class MemoryIndex {
 public:
  explicit MemoryIndex(unsigned key_size) : key_size_(key_size) {}

  unsigned key_size() const { return key_size_; }
  std::size_t size() const { return recnos_.size(); }
  // Adds the item after the others. False (nothing added) when it does not
  // come after the last one in index order.
  bool add(const std::uint8_t* key, std::uint32_t recno);

  // As NtxIndex: false when there is no such item.
  bool first(IndexEntry& out) const;
  bool last(IndexEntry& out) const;
  bool next_after(const std::uint8_t* key, std::uint32_t recno, IndexEntry& out);
  bool prev_before(const std::uint8_t* key, std::uint32_t recno, IndexEntry& out);
  bool seek(const std::uint8_t* prefix, std::size_t len, IndexEntry& out, bool& equal);

 private:
  const std::uint8_t* key(std::size_t i) const { return keys_.data() + i * key_size_; }
  // The first `n` (at most eight) bytes as one number in their byte order.
  static std::uint64_t head_of(const std::uint8_t* bytes, std::size_t n);
  // Where the item stands: the last place found when it is there (a walk
  // asks for the item it was just given), else by a binary search; the
  // place of the first item above it when it is not in the copy.
  std::size_t place_of(const std::uint8_t* key, std::uint32_t recno, bool& present);
  void take(std::size_t i, IndexEntry& out);

  unsigned key_size_;
  std::vector<std::uint8_t> keys_;  // key_size_ bytes an item, in index order
  std::vector<std::uint32_t> recnos_;
  // The first eight bytes of each key as one number: a seek (the analysis
  // makes thousands a turn) compares these and reads a key only on a tie.
  std::vector<std::uint64_t> heads_;
  std::size_t last_place_ = 0;
};

// What tells the files of a table apart from how they were: each file's
// size and modification time, and each index's version counter.
struct FilesState {
  std::vector<FileStamp> stamps;
  std::vector<std::uint16_t> versions;
  bool operator==(const FilesState&) const = default;
};

struct MemoryCopy {
  std::uint32_t count = 0;
  std::vector<std::uint8_t> records;  // records 1..count, back to back
  std::vector<MemoryIndex> indexes;   // in the order of the open indexes
  FilesState files;
};

}  // namespace vorna::table
