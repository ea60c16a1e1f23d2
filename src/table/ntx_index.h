// One open NTX index file: a B-tree of (key, record number) items kept in
// key order, equal keys by ascending record number.
//
// Owns: the open file, its share-mode lock and a bounded cache of its pages.
// Promises: every change is a B-tree edit written to the file at once (pages
// first, then the header), so another copy sees it at its next operation.
// Shared mode bumps the header's version counter with every change. An
// exclusive opening keeps every other copy out until it closes, so nobody
// can hold pages cached meanwhile: there the counter is bumped once, at the
// first change, and the header rewritten only when the root or free list move. In shared mode each operation holds the
// index byte for its duration and first re-reads the header's version,
// dropping every cached page when another copy changed the index.
// Every page read is checked (alignment, bounds, key count, slot offsets,
// child pointers) before use: a damaged file gives a TableError naming it,
// never a crash or an endless descent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "table/ntx_format.h"
#include "table/page_cache.h"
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
  // Opens an existing index read-write with the share-mode lock.
  // Throws SharingViolation when another copy's open conflicts, TableError otherwise.
  NtxIndex(Env& env, const std::filesystem::path& path, bool exclusive, std::size_t cache_pages);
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

  const std::string& name() const { return file_.name(); }
  const std::string& expression() const { return hdr_.expression; }
  unsigned key_size() const { return hdr_.key_size; }
  const ntx::Header& header() const { return hdr_; }
  std::size_t cached_pages() const { return cache_.size(); }

  void insert(const std::uint8_t* key, std::uint32_t recno);
  // Throws TableError when the index holds no such item (a damaged index).
  void remove(const std::uint8_t* key, std::uint32_t recno);
  // remove(old) then insert(new) as one change.
  void replace(const std::uint8_t* old_key, const std::uint8_t* new_key, std::uint32_t recno);
  // Empties the index, keeping its key.
  void clear();

  // Holds the index across several operations, which then count as one
  // change: one take of the index byte (shared mode), one look at the
  // version, each changed page written once and the header once, at
  // finish(). Ended without finish() (an error), it drops every page it
  // had changed and re-reads the file before the next operation.
  class Hold {
   public:
    explicit Hold(NtxIndex& ix);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    void finish();

   private:
    NtxIndex& ix_;
    bool finished_ = false;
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

  const std::uint8_t* page(std::uint32_t offset);
  void copy_page(std::uint32_t offset, std::uint8_t* out) { std::memcpy(out, page(offset), ntx::kPageSize); }
  // Changed pages wait in `pending_` until the outermost Hold finishes.
  void store(std::uint32_t offset, const std::uint8_t* bytes);
  std::uint8_t* pending_page(std::uint32_t offset);
  // Empties pending_, keeping its buffers for the next change.
  void drop_pending();
  void read_raw(std::uint32_t offset, std::uint8_t* out, const char* what);
  void begin_hold();
  void end_hold(bool finished);
  std::uint32_t allocate();
  void release(std::uint32_t offset);
  void refresh_header();
  void commit_header();
  [[noreturn]] void damaged(const std::string& fault) const;

  int compare(const std::uint8_t* ka, std::uint32_t ra, const std::uint8_t* kb, std::uint32_t rb) const;
  unsigned upper(const ntx::Node& nd, const std::uint8_t* key, std::uint32_t recno) const;
  unsigned lower(const ntx::Node& nd, const std::uint8_t* key, std::uint32_t recno) const;
  void insert_locked(const std::uint8_t* key, std::uint32_t recno);
  void remove_locked(const std::uint8_t* key, std::uint32_t recno);
  void rebalance(std::size_t level);
  bool edge(bool leftmost, IndexEntry& out);
  void take(const ntx::Node& nd, unsigned i, IndexEntry& out) const;

  TableFile file_;
  ntx::Header hdr_;
  bool exclusive_;
  PageCache cache_;
  std::uint64_t end_ = 0;  // where a new page goes when none is free
  bool end_known_ = false;
  // Root and free list as the file's header has them; exclusive mode writes
  // the header only when these change or the version is first bumped.
  std::uint32_t disk_root_ = 0, disk_free_ = 0;
  bool bumped_ = false;
  int holds_ = 0;             // nesting depth of Hold
  bool changed_ = false;      // something to write at the end of the hold
  bool reload_ = false;       // an abandoned change: trust nothing cached
  struct PendingPage {
    std::uint32_t offset;
    std::unique_ptr<std::uint8_t[]> bytes;
  };
  std::vector<PendingPage> pending_;
  std::vector<std::unique_ptr<std::uint8_t[]>> spare_pages_;  // buffers of pages written, for reuse
  std::vector<Step> path_;
  std::vector<std::uint8_t> scratch_;
};

}  // namespace vorna::table
