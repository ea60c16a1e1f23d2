// One work area holding an open table: its indexes and controlling order,
// the position (record number, BOF, EOF, found) and the current record's
// buffer, and the record locks this copy holds on the table.
//
// Owns the table, its indexes and its locks. Promises: changes made through
// put_bytes / set_deleted / append_blank reach the file, with the keys of
// every open index, when the area moves, locks, unlocks, appends, changes
// its index list or closes (commit). A new record's keys go into the
// indexes once, at that commit (shared appends write the blank record at
// once, its keys with its fields). Opened exclusively, the header's count
// and date follow at unlock, close and flush. Shared mode: the record and
// the count are read from the file whenever they may have changed.
// REQUIRES (shared mode): writes only to a record this copy has locked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "table/dbf_table.h"
#include "table/key_source.h"
#include "table/memory_copy.h"
#include "table/ntx_index.h"

namespace vorna::table {

class WorkArea {
 public:
  // Throws SharingViolation or TableError (see DbfTable).
  // `cache_pages` bounds each index's page cache, `record_cache_bytes` the
  // table's record cache when opened exclusively.
  // `read_only`: the table and its indexes are opened for reading only and
  // shared (DbfTable, NtxIndex); record locks are never granted.
  WorkArea(Env& env, const std::filesystem::path& path, std::string alias, bool exclusive,
           std::size_t cache_pages, std::size_t record_cache_bytes = 0, bool read_only = false);
  ~WorkArea();  // best effort; close() reports failures
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  // Commits, releases every lock and closes the indexes and the table.
  void close();

  const std::string& alias() const { return alias_; }
  const DbfTable& table() const { return table_; }
  bool exclusive() const { return table_.exclusive(); }
  // Field number by name; TableError naming the table when it has none.
  int field(std::string_view name) const;

  std::uint32_t reccount();
  // The count last read or written, not asked of the file.
  std::uint32_t known_count() const { return pending_append_ ? table_.count() + 1 : table_.count(); }
  std::uint32_t recno() const { return recno_; }
  bool bof() const { return bof_; }
  bool eof() const { return eof_; }
  bool found() const { return found_; }

  void go_to(long long number);
  void go_top();
  void go_bottom();
  void skip(long long count);
  void seek(std::string_view key, bool soft);

  // Records first .. first + n - 1 from the file, after commit(); fewer
  // where the table ends. Returns how many were read.
  std::uint32_t read_records(std::uint32_t first, std::uint32_t n, std::uint8_t* out);

  // Stored bytes of a field of the current record (blanks on the phantom).
  std::string_view field_bytes(int field);
  std::string_view record_bytes();
  // The controlling index's key of the current record: as the index gave it
  // when a seek or skip led here (the record is not read), else made from
  // the record. Valid until the next operation on the area.
  std::string_view index_key();
  bool deleted();
  // Stores `value` cut or blank-padded to the field's width.
  void put_padded(int field, std::string_view value);
  void set_deleted(bool on);

  bool append_blank(const std::function<void()>& under_append_lock);
  void zap();
  bool rlock();
  void unlock();

  void open_index(const std::filesystem::path& path, const KeyFunctions& functions);
  void create_index(const std::filesystem::path& path, std::string_view expression, const KeyFunctions& functions);
  void clear_indexes();
  void set_order(int order);
  int order() const { return order_; }
  std::size_t index_count() const { return indexes_.size(); }
  NtxIndex& index(std::size_t i) { return *indexes_[i].file; }

  // Writes a changed or appended current record and its keys.
  void commit();
  // Takes the records the file holds beyond the header's count into the
  // table (DbfTable::count_uncounted); the position stays.
  void count_uncounted() {
    commit();
    table_.count_uncounted();
  }
  // commit(), then the header's count and date still owed by exclusive
  // appends and whatever is held back: afterwards the files hold everything
  // this area changed (the table first, then its indexes).
  void flush();
  // Opened exclusively: changed records and index pages are held in memory
  // across unlocks until flush() or close (DbfTable::set_write_back).
  // Turning it off flushes.
  void set_write_back(bool on);
  bool write_back() const { return table_.write_back(); }
  // commit(), then what flush() would write, in its order, added to `out`.
  void owed_writes(std::vector<OwedWrite>& out);

  // A table this program only reads may be served from memory: a copy of
  // its records and of its open indexes' items (memory_copy.h) answers every
  // move, seek and read as the files would. The copy goes (and the files
  // answer again) at any write to the table, at a change of its indexes or
  // write-back, and at drop_memory_copy().
  // take_memory_copy() commits first; false, keeping to the files, when an
  // index's items are out of index order (the tree then answers as it is).
  bool take_memory_copy();
  void drop_memory_copy() { memory_.reset(); }
  bool served_from_memory() const { return memory_ != nullptr; }
  // Whether the files are as they were when the copy was taken (their
  // sizes, times and index versions); false when there is no copy.
  bool memory_copy_current();

 private:
  struct OpenIndex {
    std::unique_ptr<NtxIndex> file;
    KeySource keys;
  };

  void require_writable(const char* what);
  void load();
  void at_record(std::uint32_t recno);
  void at_phantom(bool bof, bool eof);
  void at_entry(const IndexEntry& e);
  void release_record_locks();
  // Moves the keys of the changed current record (on_disk_ -> record_).
  void commit_keys();
  // Adds the current record's keys (record_) to every index.
  void insert_keys();
  void make_key(std::size_t index, const std::uint8_t* record, std::uint8_t* out) const;
  // The current record's place in the controlling index.
  void current_entry(IndexEntry& out);
  template <class Index>
  void skip_by(Index& ix, long long count);
  template <class Index>
  void seek_by(Index& ix, std::string_view key, bool soft);
  FilesState files_state();

  Env& env_;
  DbfTable table_;
  std::string alias_;
  std::size_t cache_pages_;
  bool read_only_ = false;
  std::vector<OpenIndex> indexes_;
  int order_ = 0;

  std::uint32_t recno_ = 1;
  bool phantom_ = true;
  bool bof_ = true, eof_ = true, found_ = false;
  std::vector<std::uint8_t> record_;  // the current record, when loaded_
  std::vector<std::uint8_t> on_disk_;  // its bytes before changes, when dirty_
  std::vector<std::uint8_t> blank_;  // shared appends: the new record, swapped into record_
  bool loaded_ = false;
  bool dirty_ = false;
  bool pending_append_ = false;  // exclusive: record_ not yet written at all
  // Shared: the current record was appended by this copy and is in the
  // file, but its keys are not yet in the indexes (they go in at commit).
  bool keys_owed_ = false;
  IndexEntry cursor_;  // position in the controlling index, when cursor_valid_
  IndexEntry step_a_, step_b_;  // scratch of skip and seek, kept to reuse their buffers
  bool cursor_valid_ = false;
  // Every lock is taken right after releasing the others, so this holds at
  // most one record; a vector spares a tree node per append.
  std::vector<std::uint32_t> locks_;
  std::vector<std::uint8_t> key_a_, key_b_;
  std::unique_ptr<MemoryCopy> memory_;  // when served from memory
};

}  // namespace vorna::table
