// The pages of one open NTX index file, under the B-tree (ntx_index.h): the
// page cache, the changes of an operation kept back until it finishes, the
// list of free pages, and the header fields that say where the tree starts
// and whether another copy changed it.
//
// Owns: the open file and its share-mode lock, the cache of its pages and
// the pages changed by the operation under way.
// Promises: a hold (see Hold) makes the operations inside it one change:
// shared mode takes the index byte for its duration and first re-reads the
// header's version, dropping every cached page when another copy changed
// the index; at finish() each changed page is written once, then the header.
// Shared mode bumps the version with every change. An exclusive opening keeps
// every other copy out until it closes, so nobody can hold pages cached
// meanwhile: there the version is bumped once, at the first change, and the
// header rewritten only when the root or free list move.
// Every page read is checked (alignment, bounds, key count, slot offsets,
// child pointers) before use: a damaged file gives a TableError naming it.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "table/ntx_format.h"
#include "table/page_cache.h"
#include "table/table_file.h"

namespace vorna::table {

class NtxPager {
 public:
  // Opens an existing index read-write with the share-mode lock (read only
  // and shared when `read_only`: a hold then takes the index byte with a
  // read lock). Throws SharingViolation when another copy's open conflicts,
  // TableError otherwise.
  NtxPager(Env& env, const std::filesystem::path& path, bool exclusive, std::size_t cache_pages,
           bool read_only = false);
  // Takes a file just written with header `hdr`, `end` bytes long.
  NtxPager(TableFile file, const ntx::Header& hdr, bool exclusive, std::size_t cache_pages, std::uint64_t end);
  NtxPager(const NtxPager&) = delete;
  NtxPager& operator=(const NtxPager&) = delete;

  const std::string& name() const { return file_.name(); }
  // The header as this copy last saw it, with the changes of the hold under way.
  const ntx::Header& header() const { return hdr_; }
  std::size_t cached_pages() const { return cache_.size(); }
  FileStamp file_stamp() { return file_.stamp(); }
  // The version counter the file's header holds now, read without the index
  // byte: a change under way may or may not show yet.
  std::uint16_t version_on_file();

  // REQUIRES (for the following): a hold is under way.
  // The page at `offset`, checked; valid until the next page(), store() or
  // allocate().
  const std::uint8_t* page(std::uint32_t offset);
  void copy_page(std::uint32_t offset, std::uint8_t* out) { std::memcpy(out, page(offset), ntx::kPageSize); }
  // The page's new bytes, written when the outermost hold finishes.
  void store(std::uint32_t offset, const std::uint8_t* bytes);
  void set_root(std::uint32_t offset) { hdr_.root = offset; }
  // A page for new bytes: the first free one, else one past the end.
  std::uint32_t allocate();
  // The page goes to the head of the free list.
  void release(std::uint32_t offset);
  // The file cut to its header and one page, `root` (already built), which
  // becomes the root; nothing free.
  void reset(const std::uint8_t* root);
  [[noreturn]] void damaged(const std::string& fault) const;

  // Opened exclusively, the pages a finished hold changed may be kept in
  // memory (reads see them) until write_held() writes them in the order of
  // their offsets, then the header. Turning it off writes them.
  void set_write_back(bool on);
  void write_held();
  // What write_held() would write, in its order, added to `out`.
  void owed_writes(std::vector<OwedWrite>& out) const;

  // Holds the index across several operations, which then count as one
  // change. Ended without finish() (an error), it drops every page it had
  // changed and re-reads the file before the next operation.
  class Hold {
   public:
    explicit Hold(NtxPager& pager);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    // TableMisuse when called a second time.
    void finish();

   private:
    NtxPager& pager_;
    bool finished_ = false;
  };

 private:
  using PageBuf = std::uint8_t[ntx::kPageSize];

  std::uint8_t* pending_page(std::uint32_t offset);
  // Empties pending_, keeping its buffers for the next change.
  void drop_pending();
  void read_raw(std::uint32_t offset, std::uint8_t* out, const char* what);
  void begin_hold();
  void end_hold(bool finished);
  void refresh_header();
  void commit_header();
  // Moves the version (and what the file's header is known to hold); true
  // when the header must be written for it.
  bool bump_header();
  void write_header();
  // The header's version, root and free list as stored from byte 2.
  void header_bytes(std::uint8_t (&head)[10]) const;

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
  // Write-back: pages of finished holds not yet written, by offset; the
  // header is owed with them. What the outermost hold began from, put back
  // when it is abandoned (the file was not touched).
  bool write_back_ = false;
  bool header_owed_ = false;
  std::map<std::uint32_t, std::unique_ptr<std::uint8_t[]>> held_;
  std::uint32_t begun_root_ = 0, begun_free_ = 0;
  std::uint64_t begun_end_ = 0;
  std::vector<std::unique_ptr<std::uint8_t[]>> spare_pages_;  // buffers of pages written, for reuse
};

}  // namespace vorna::table
