// One open NTX index file: a B-tree of (key, record number) items kept in
// key order, equal keys by ascending record number.
//
// Owns: its pager (ntx_pager.h), which holds the open file, the share-mode
// lock, the page cache and the free list; this class is the tree on top:
// descents, splits, merges and borrowing between pages.
// Promises: every change is a B-tree edit written to the file at once (pages
// first, then the header), so another copy sees it at its next operation;
// each operation is one hold of the pager (see there for what shared and
// exclusive mode do with the header's version counter).
// A damaged file gives a TableError naming it, never a crash or an endless
// descent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "table/ntx_format.h"
#include "table/ntx_pager.h"
#include "table/table_file.h"

namespace vorna::table {

struct IndexEntry {
  std::uint32_t recno = 0;
  std::string key;  // key-size bytes
};

// Keys for a new index, already in index order.
struct SortedKeys {
  unsigned key_size = 0;
  std::vector<std::uint8_t> keys;  // key_size bytes each
  std::vector<std::uint32_t> recnos;
  std::size_t size() const { return recnos.size(); }
};

// Sorts keys into index order: bytes as unsigned, then record number.
void sort_keys(SortedKeys& keys);

// Where a new index is written before it is renamed into place: beside it,
// its name followed by ".new". One left by a crash holds nothing of value.
std::filesystem::path temporary_index_path(const std::filesystem::path& index_file);

class NtxIndex {
 public:
  // Opens an existing index read-write with the share-mode lock (read only
  // and shared when `read_only`: its reads then hold the index byte with a
  // read lock). Throws SharingViolation when another copy's open conflicts,
  // TableError otherwise.
  NtxIndex(Env& env, const std::filesystem::path& path, bool exclusive, std::size_t cache_pages,
           bool read_only = false);
  // Writes a new index holding `keys`, replacing any file of that name, and
  // opens it. A replaced file's version counter is carried on, bumped, so a
  // copy that cached its pages drops them. The new file is written beside
  // the old one, flushed to disk and renamed into its place, so a crash
  // leaves either; only when another copy holds the old file open (shared
  // mode) is it rewritten in place, for that copy to see.
  static std::unique_ptr<NtxIndex> create(Env& env, const std::filesystem::path& path,
                                          const std::string& expression, const SortedKeys& keys,
                                          bool exclusive, std::size_t cache_pages);
  ~NtxIndex();
  NtxIndex(const NtxIndex&) = delete;
  NtxIndex& operator=(const NtxIndex&) = delete;

  const std::string& name() const { return pager_.name(); }
  const std::string& expression() const { return hdr_.expression; }
  unsigned key_size() const { return hdr_.key_size; }
  const ntx::Header& header() const { return hdr_; }
  std::size_t cached_pages() const { return pager_.cached_pages(); }
  FileStamp file_stamp() { return pager_.file_stamp(); }
  std::uint16_t version_on_file() { return pager_.version_on_file(); }

  void insert(const std::uint8_t* key, std::uint32_t recno);
  // Throws TableError when the index holds no such item (a damaged index).
  void remove(const std::uint8_t* key, std::uint32_t recno);
  // remove(old) then insert(new) as one change.
  void replace(const std::uint8_t* old_key, const std::uint8_t* new_key, std::uint32_t recno);
  // Empties the index, keeping its key.
  void clear();
  // Changed pages kept in memory until write_held() (NtxPager::set_write_back).
  void set_write_back(bool on) { pager_.set_write_back(on); }
  void write_held() { pager_.write_held(); }
  void owed_writes(std::vector<OwedWrite>& out) const { pager_.owed_writes(out); }

  // Holds the index across several operations, which then count as one
  // change: one take of the index byte (shared mode), one look at the
  // version, each changed page written once and the header once, at
  // finish(). Ended without finish() (an error), it drops every page it
  // had changed and re-reads the file before the next operation.
  class Hold {
   public:
    explicit Hold(NtxIndex& ix) : hold_(ix.pager_) {}
    void finish() { hold_.finish(); }

   private:
    NtxPager::Hold hold_;
  };

  // Navigation: false when there is no such item.
  bool first(IndexEntry& out);
  bool last(IndexEntry& out);
  bool next_after(const std::uint8_t* key, std::uint32_t recno, IndexEntry& out);
  bool prev_before(const std::uint8_t* key, std::uint32_t recno, IndexEntry& out);
  // The first item whose first `len` key bytes are not below `prefix`
  // (len <= key size); `equal` tells whether they are the same bytes.
  bool seek(const std::uint8_t* prefix, std::size_t len, IndexEntry& out, bool& equal);

 private:
  struct Step {
    std::uint32_t page;
    unsigned pos;
  };
  using PageBuf = std::uint8_t[ntx::kPageSize];

  NtxIndex(TableFile file, const ntx::Header& hdr, bool exclusive, std::size_t cache_pages, std::uint64_t end);
  [[noreturn]] void damaged(const std::string& fault) const;

  int compare(const std::uint8_t* ka, std::uint32_t ra, const std::uint8_t* kb, std::uint32_t rb) const;
  unsigned upper(const ntx::Node& nd, const std::uint8_t* key, std::uint32_t recno) const;
  unsigned lower(const ntx::Node& nd, const std::uint8_t* key, std::uint32_t recno) const;
  void insert_locked(const std::uint8_t* key, std::uint32_t recno);
  void remove_locked(const std::uint8_t* key, std::uint32_t recno);
  void rebalance(std::size_t level);
  bool edge(bool leftmost, IndexEntry& out);
  bool neighbour(const std::uint8_t* key, std::uint32_t recno, bool forward, IndexEntry& out);
  void take(const ntx::Node& nd, unsigned i, IndexEntry& out) const;

  NtxPager pager_;
  const ntx::Header& hdr_ = pager_.header();  // the pager's, as the tree reads it
  std::vector<Step> path_;
  std::vector<std::uint8_t> scratch_;
};

}  // namespace vorna::table
