// One open dBASE III table file: its header, record reads and writes,
// appends, and the record / append locks of the shared lock scheme.
//
// Owns: the open file and every lock taken through it (closing drops them),
// and, when opened exclusively, a cache of its records (record_cache.h).
// Promises: opened shared, the header's count and date are rewritten after
// each append; a record is written before the header that counts it, so
// another copy never sees a count beyond the file. Opened exclusively, no
// other copy can read the header meanwhile: the count and date of the last
// append are written once, by flush() or on closing. Opened shared, every
// record read goes to the file.
// Knows nothing of indexes or positions; WorkArea builds those on top.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "table/dbf_format.h"
#include "table/field_names.h"
#include "table/record_cache.h"
#include "table/table_file.h"

namespace vorna::table {

// Another copy holds the file in a conflicting share mode.
class SharingViolation : public std::runtime_error {
 public:
  explicit SharingViolation(const std::string& file)
      : std::runtime_error("файл занят другой копией VORNA: " + file) {}
};

class DbfTable {
 public:
  // Opens an existing table read-write. Throws SharingViolation when another
  // copy's open conflicts, TableError for every other failure (missing file,
  // damaged header). `record_cache_bytes` bounds the record cache of an
  // exclusive open (0: none). `read_only`: the file is opened for reading
  // only and always shared (an exclusive open needs a write lock); every
  // write is refused, and the append byte is held with a read lock.
  DbfTable(Env& env, const std::filesystem::path& path, bool exclusive, std::size_t record_cache_bytes = 0,
           bool read_only = false);
  ~DbfTable();  // best effort flush(); close with flush() to see failures
  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;

  const std::string& name() const { return file_.name(); }
  bool exclusive() const { return exclusive_; }
  const dbf::Header& header() const { return header_; }
  const std::vector<FieldInfo>& fields() const { return header_.fields; }
  unsigned field_offset(std::size_t i) const { return header_.offsets[i]; }
  // Index of a field by name (ASCII case ignored), -1 when there is none.
  int field_index(std::string_view name) const { return names_.find(name); }
  std::size_t record_length() const { return header_.record_length; }
  FileStamp file_stamp() { return file_.stamp(); }

  // Record count as last known.
  std::uint32_t count() const { return count_; }
  // Shared: re-read from the file size (complete records on disk).
  // Exclusive: nobody else can change it, the known count.
  std::uint32_t refresh_count();

  // REQUIRES: 1 <= recno <= count(). Throws TableError when the file is cut short.
  void read_record(std::uint32_t recno, std::uint8_t* out);
  // Records first .. first + n - 1 into `out`, back to back (one read, past
  // the record cache; when it is at most kKeptReadBytes, the whole cache
  // blocks it covers are kept there).
  static constexpr std::size_t kKeptReadBytes = 16 * RecordCache::kBlockBytes;
  void read_records(std::uint32_t first, std::uint32_t n, std::uint8_t* out);
  void write_record(std::uint32_t recno, const std::uint8_t* record);
  // Writes the record after the last known one (with the end-of-file mark),
  // then the header's count and date (exclusive: at the next flush). `new_last`, when given, is written
  // over the last record in the same write (its changes, committed with
  // the append).
  void append_record(const std::uint8_t* record, const std::uint8_t* new_last = nullptr);
  // Removes every record. REQUIRES: opened exclusively.
  void remove_all_records();
  // Writes what is still owed to the file: the records held back (see
  // set_write_back) and the header's count and date of exclusive appends.
  void flush();

  // Opened exclusively, written and appended records may be held in memory
  // (reads see them) until flush(), which writes the appended records in
  // one write, then the header that counts them, then the changed records
  // in the order of their numbers (owed_writes()). A copy killed before
  // flush() leaves the file as the last flush left it. Turning it off
  // flushes. REQUIRES: opened exclusively.
  void set_write_back(bool on);
  bool write_back() const { return write_back_; }
  // What flush() would write now, in its order, added to `out`.
  void owed_writes(std::vector<OwedWrite>& out) const;

  // Complete records the file held beyond the header's count when it was
  // opened (shared: once no append was under way). A copy stopped between
  // writing a record and the count leaves one; more is a damaged header.
  // Opened exclusively such records are not part of the table until
  // count_uncounted() makes them so; opened shared they count already.
  std::uint32_t uncounted() const { return uncounted_; }
  // Rewrites the header's count (and date) to take in the uncounted records.
  void count_uncounted();

  bool lock_record(std::uint32_t recno);
  void unlock_record(std::uint32_t recno);
  void lock_append();  // waits until granted; a read lock on a table opened read only
  void unlock_append();

 private:
  // Record `recno` through the cache: from a cached block, else its block
  // read whole into the cache. nullptr when the block read came short of it.
  const std::uint8_t* cached_record(std::uint32_t recno);
  // Records first .. first + n - 1, just read from the file, into the cache.
  void keep_in_cache(std::uint32_t first, std::uint32_t n, const std::uint8_t* records);
  // A write to the file failed part-way: what the file now holds is not
  // known, so nothing cached is trusted.
  void forget_cache() {
    if (cache_) cache_->clear();
  }

  Env& env_;
  TableFile file_;
  bool exclusive_;
  dbf::Header header_;
  FieldNames names_;
  std::uint32_t count_ = 0;
  std::vector<std::uint8_t> append_buf_;
  // Exclusive: count and date of the last append, not yet in the file.
  std::uint8_t stamp_[7] = {};
  bool stamp_owed_ = false;
  std::uint32_t uncounted_ = 0;
  std::unique_ptr<RecordCache> cache_;  // exclusive opens only

  // Write-back: the bytes of each held record (record number -> its place
  // in held_bytes_), and how many records the file holds (the rest of
  // count_ are held appends).
  const std::uint8_t* held(std::uint32_t recno) const {
    if (held_.empty()) return nullptr;
    const auto it = held_.find(recno);
    return it == held_.end() ? nullptr : held_bytes_.data() + it->second;
  }
  void hold(std::uint32_t recno, const std::uint8_t* record);
  bool write_back_ = false;
  std::uint32_t in_file_ = 0;
  std::map<std::uint32_t, std::size_t> held_;
  std::vector<std::uint8_t> held_bytes_;
  std::vector<OwedWrite> owed_;  // scratch of flush(), kept for its buffers
};

}  // namespace vorna::table
