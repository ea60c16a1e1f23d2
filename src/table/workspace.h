// The xBase table layer: dBASE III tables (.DIA here), NTX indexes, numbered
// work areas with aliases, record and append locks shared with other copies,
// and the raw files that hold sentence bodies.
//
// Owns: every table, index and raw file opened through it, and the locks taken
// on them. Promises: the byte layouts and lock positions of the published
// dBASE III / NTX formats (see dbf_format.h, ntx_format.h, lock_layout.h);
// index changes are written to the file as they happen, so another copy sees
// them at its next seek. Knows nothing of VORNA's tables: no table names.
//
// Errors: a sharing conflict is a result (net_error(), a false lock); every
// other failure (missing file, damaged header, full file, unknown alias or
// field...) throws TableError naming the fault, in Russian, its kind and the
// file. A call the contract forbids (a write to a record this copy has not
// locked, a seek without an index, emptying a shared table) throws
// TableMisuse: a fault of the caller, never of the files.
//
// One thread only. Positions and record numbers are 1-based.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "table/env.h"
#include "table/table_types.h"

namespace vorna::table {

// A stored number as num() reads it: blanks and anything that is not a
// number read as 0, decimals are dropped.
Number stored_number(std::string_view bytes);

struct WorkspaceOptions {
  // Upper bound of cached index pages per open index (1 KiB each).
  std::size_t index_cache_pages = 4096;
  // Upper bound of cached record bytes per table opened exclusively (0: no
  // cache). A table opened shared is read from the file every time, since
  // another copy may change any record. 4 MiB holds the largest REFC table
  // there can be (65,535 records of 43 bytes), whose chains are walked
  // record by record all over the file.
  std::size_t record_cache_bytes = std::size_t{4} << 20;
};

class Workspace {
 public:
  // `folder` is where every file name passed below is looked up.
  Workspace(Env& env, std::filesystem::path folder, WorkspaceOptions options = {});
  ~Workspace();  // closes everything
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  Env& env() { return env_; }
  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path path_of(std::string_view file_name) const;

  // --- program-wide settings ----------------------------------------------
  void set_exclusive(bool on);  // read at each open_table
  bool exclusive() const;
  // Read at each open_table: tables and indexes opened for reading only and
  // always shared (set_exclusive is then ignored), for a base on a read-only
  // share. Record locks are refused (rlock() is false); any write is a
  // TableError.
  void set_read_only(bool on);
  bool read_only() const;
  void set_soft_seek(bool on);  // read at each seek
  bool soft_seek() const;
  // True when the last open_table or append_blank failed because of another copy.
  bool net_error() const;

  // Key functions for expressions such as "KODERTR()"; an index whose header
  // names an unregistered expression cannot be opened (TableError).
  void register_key_function(std::string expression, KeyFunction fn);

  // --- work areas -----------------------------------------------------------
  void select(std::string_view alias);  // TableError when no open table has it
  void select_free();                   // lowest-numbered empty area
  void select_area(int number);
  int area_of(std::string_view alias) const;  // 0 when not open
  int current_area() const;
  std::string alias() const;  // "" when the current area is empty
  // Opens into the current area (closing what it held): shared unless the
  // exclusive setting is on; natural order; first record current; no locks.
  // Sharing violation: area left empty, net_error() true. Other failure: TableError.
  void open_table(std::string_view file_name);
  void close_area();
  void close_all();  // then area 1 is current

  // --- structure --------------------------------------------------------------
  int field_count() const;
  bool has_char_field(std::string_view name) const;
  const std::vector<FieldInfo>& fields() const;
  unsigned field_width(std::string_view name) const;
  // Fields by number, for reads that repeat: the number of a field of the
  // current table (TableError when it has none), resolved once and then
  // used without a lookup by name.
  int field_number(std::string_view name) const;
  // Where a field's bytes start within a record, and the record's length.
  unsigned field_offset(int number) const;
  std::size_t record_length() const;
  // Whether the current table was opened exclusively (nobody else writes it).
  bool opened_exclusive() const;

  // --- records -----------------------------------------------------------------
  // Deleted records included; in shared mode re-read from the file size.
  std::uint32_t reccount();
  // The count as this copy last knew it, without asking the file: records
  // are never taken away while the table is shared, so every record up to
  // it exists; more may have been appended since (reccount()).
  std::uint32_t known_reccount() const;
  std::uint32_t recno() const;  // reccount + 1 on the phantom record
  // Complete records the file held beyond its header's count at the open
  // (one is the trace of an append stopped before its count was written;
  // more means a damaged header), and the rewrite of the count that takes
  // them in. Opened exclusively, they are not part of the table till then.
  std::uint32_t uncounted_records() const;
  void count_uncounted_records();
  // Opened exclusively: the current table's changed records and index pages
  // stay in memory across unlocks until flush_area() or close, which write
  // the table's records, its header, then its indexes (WorkArea). Turning
  // it off flushes. TableError when the table is opened shared.
  void set_write_back(bool on);
  // Writes everything the current area still owes its files.
  void flush_area();
  // What flush_area() would write, in its order, added to `out`.
  void owed_writes(std::vector<OwedWrite>& out);
  void go_to(long long number);  // outside 1..reccount: phantom, BOF and EOF true
  void go_top();
  void go_bottom();
  void skip(long long count = 1);
  bool bof() const;
  bool eof() const;
  bool found() const;
  bool deleted() const;
  // REQUIRES (shared mode): the current record is locked by this copy.
  void set_deleted(bool on);

  // Character field: stored bytes with trailing blanks (blanks on the phantom).
  std::string str(std::string_view field) const;
  // Numeric field: blanks read as 0; decimals are dropped (see real()).
  Number num(std::string_view field) const;
  double real(std::string_view field) const;
  // A field of another open table's current record; changes no position.
  std::string str_of(std::string_view alias, std::string_view field) const;
  Number num_of(std::string_view alias, std::string_view field) const;
  // The stored bytes of field `number` (field_number()) of the current
  // record; valid until the area moves, is written or closes.
  std::string_view field_view(int number) const;
  // The whole stored record (deletion flag first), on the same terms.
  std::string_view record_view() const;
  // The controlling index's key of the current record (a field key is the
  // field's stored bytes). After a seek or skip it comes from the index,
  // without reading the record, which another copy may be changing; the
  // key itself cannot change while this copy holds the index. TableError
  // in natural order. Valid until the area moves, is written or closes.
  std::string_view index_key() const;
  // Records first .. first + n - 1 of the current table, back to back, in
  // one read from the file after this copy's pending changes are written;
  // fewer where the table ends. Returns how many were read.
  std::uint32_t read_records(std::uint32_t first, std::uint32_t n, std::uint8_t* out);
  // REQUIRES (shared mode): the current record is locked by this copy.
  // Text is cut or blank-padded to the width; keys of every open index follow.
  void put(std::string_view field, std::string_view value);
  // The same for field `number` (field_number()), for writes on every record.
  void put_field(int number, std::string_view value);
  // TableError when the value does not fit the width.
  void put(std::string_view field, Number value);

  // Adds a blank record, makes it current and holds it locked. Shared mode:
  // false (and net_error()) when another copy holds the new record's lock.
  // `under_append_lock`, when given, runs after the record is added and before
  // the append byte is released, so work that depends on "the last record"
  // (such as where the next sentence body starts) cannot interleave with
  // another copy's append.
  bool append_blank(const std::function<void()>& under_append_lock = {});
  // REQUIRES: the table is open exclusively.
  void zap();

  // --- locks -----------------------------------------------------------------------
  // Releases this copy's record locks on the current table, then tries once.
  bool rlock();
  void unlock();  // every lock this copy holds on the current table

  // --- indexes ---------------------------------------------------------------------
  void open_index(std::string_view file_name);
  void clear_indexes();
  void set_order(int order);  // 0 natural order
  int order() const;
  // Holds every index open on the table `alias` across several seeks and
  // skips: one take of each index's lock (shared mode) and one look at
  // whether another copy changed it, instead of one for each. Other copies'
  // changes to those indexes wait until it ends, so nothing held meanwhile
  // may wait on another copy (no record lock, append or write, no question
  // to the user), and several are taken in one fixed order (the order of
  // their aliases) so that two copies never wait on each other.
  // A table not open, or without indexes, is not held. The table must stay
  // open while held.
  class IndexHold {
   public:
    IndexHold(Workspace& ws, std::string_view alias);
    ~IndexHold();
    IndexHold(const IndexHold&) = delete;
    IndexHold& operator=(const IndexHold&) = delete;

    struct State;  // the holds; one is kept by the workspace for the next hold

   private:
    Workspace& ws_;
    std::unique_ptr<State> state_;
  };
  // While one lives, the holds an IndexHold lets go of on tables opened
  // shared are kept instead, and the next IndexHold on the same table takes
  // them over without a lock call or a header read: an import, which looks
  // the same word tables up line after line, then takes each index once
  // every few milliseconds instead of once a line. Other copies' lookups on
  // those tables wait meanwhile, so the kept holds all go together
  //   - when an IndexHold ends `longest` or more after the first was kept;
  //   - before this copy waits for any lock of a table opened here: while
  //     holds are kept, such a lock is first tried without waiting, and only
  //     if that is refused are they let go and the lock waited for, so that
  //     this copy never waits with them (whatever the order of aliases);
  //   - when a record lock or an append is refused (the caller may then
  //     retry or ask the user);
  //   - when one of the tables closes or its indexes change;
  //   - at let_go(), which the caller calls before anything that may take
  //     long (a question to the user, a progress report), and at the end.
  // Changes made under a kept hold reach the file when it goes. One at a
  // time: a second one made while one lives does nothing.
  class KeepHolds {
   public:
    KeepHolds(Workspace& ws, std::chrono::milliseconds longest);
    ~KeepHolds();
    KeepHolds(const KeepHolds&) = delete;
    KeepHolds& operator=(const KeepHolds&) = delete;
    void let_go();

   private:
    Workspace& ws_;
    bool active_ = false;
  };
  void seek(std::string_view key);
  // Holds every index of the table `alias` (opened shared) from the first
  // seek, skip or IndexHold on it until the scope ends, across the record
  // reads, record locks and writes in between: a run of lookups such as the
  // learning of a sentence takes each index's lock and looks at its header
  // once instead of once a lookup. It is let go, before anything that could
  // wait on another copy, and taken again at the next lookup: before an
  // append to a table with indexes (it waits for the append byte, and a copy
  // holding that byte may be waiting for the table's indexes; after an
  // append to the held table it is taken back at once, for the new record's
  // keys), when a record lock or an append is refused (the caller may then
  // retry or ask the user), and before the
  // table's indexes change or it closes. Other copies' lookups on the table
  // wait while it is held, never for longer than this copy's work between
  // two such points. Keys this copy changes meanwhile reach the file when it
  // is let go. One at a time: a second one made while one lives does nothing.
  // Indexes of other tables looked up under it must come after `alias` in
  // the order of aliases in which holds are taken (see IndexHold), and no
  // copy's under_append_lock work may look anything up in an index (a copy
  // appending to a table without indexes keeps its hold meanwhile).
  // Opened exclusively, nothing is held: no other copy reads the indexes.
  class HoldUntilWait {
   public:
    HoldUntilWait(Workspace& ws, std::string_view alias);
    ~HoldUntilWait();
    HoldUntilWait(const HoldUntilWait&) = delete;
    HoldUntilWait& operator=(const HoldUntilWait&) = delete;

   private:
    Workspace& ws_;
    bool active_ = false;
  };
  // --- tables served from memory ------------------------------------------------
  // The table `alias` is one this copy only reads: from now on, whenever it
  // is open, its seeks, moves and reads are answered from a copy in memory
  // of its records and its open indexes' items (WorkArea::take_memory_copy),
  // exactly as its files would answer them. The copy is taken here when the
  // table is open, else at the next refresh. A write to the table through
  // this workspace, or a change of its indexes, drops the copy (the files
  // answer) until the next refresh. Changes no selection or position.
  void serve_from_memory(std::string_view alias);
  // Takes the copy anew of each such table that is open and has none, or
  // that is opened shared and whose files another copy changed since (their
  // size, modification time or index version differ). Meant to be called
  // once a turn: between two calls another copy's change is not seen.
  void refresh_memory_copies();
  // Whether the table `alias` is answered from memory now.
  bool served_from_memory(std::string_view alias) const;
  // Builds a new index over every record, replacing the file; it becomes the
  // only open index and the controlling order. `expression` is a field name or
  // a registered key-function expression.
  void create_index(std::string_view file_name, std::string_view expression);
  // The consistency check of an index file (index_checker.h) against the
  // current table, after this copy's pending changes are written; with the
  // registered key functions. Empty when sound; reads only.
  std::vector<std::string> check_index(std::string_view index_file);

  // --- raw files (handles are small numbers; -1 is a failed open) ---------------
  int raw_open(std::string_view file_name, RawMode mode);
  int raw_create(std::string_view file_name);
  long long raw_seek(int handle, long long offset, SeekFrom origin);
  // Up to n bytes from the current position, cut before the first zero byte.
  std::string raw_read(int handle, std::size_t n);
  // All bytes at the current position; false when the handle is bad or the write failed.
  bool raw_write(int handle, std::string_view bytes);
  void raw_close(int handle);
  bool erase(std::string_view file_name);  // silent when missing or busy
  bool exists(std::string_view file_name);

 private:
  struct Impl;
  Env& env_;
  std::filesystem::path folder_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorna::table
