/*
 * Reads, writes and appends fixed-length records of one table file, taking a record's place from
 * its number, the header length and the record length. Opening validates the header and settles
 * the record count; after that a shared table takes its count from the file size, an exclusive one
 * from memory. In write-back mode changes gather in held_ and held_bytes_, in_file_ marks where
 * held appends begin, and owed_writes() turns them into an ordered list that flush() writes. A
 * shared append needs lock_append(), refresh_count(), append_record(), unlock_append() in that
 * order, because append_record() takes its position from count_ and does no locking itself.
 */
#include "table/dbf_table.h"

#include <algorithm>
#include <cstring>

#include "table/lock_layout.h"

namespace vorna::table {
DbfTable::DbfTable(Env& env, const std::filesystem::path& path, bool exclusive, std::size_t record_cache_bytes,
                   bool read_only)
    : env_(env), file_(env, path, read_only ? OpenMode::kReadOnly : OpenMode::kReadWrite),
      exclusive_(exclusive && !read_only) {
  // The share lock comes before the first read of the header. Throwing here still destroys file_,
  // which is already built, though the destructor of this class does not run.
  if (!take_share_lock(file_, exclusive_)) throw SharingViolation(name());

  // Two reads: the fixed prefix gives the stored header length, then the whole header is read at
  // that length. file_size is handed back by reference so that every later check uses the size
  // belonging to this reading.
  auto read_header = [&](std::uint64_t& file_size) {
    file_size = file_.size();
    std::uint8_t prefix[dbf::kPrefixSize] = {};
    const std::size_t got = file_.read_at(0, prefix, sizeof prefix);
    if (got < sizeof prefix)
      throw TableError("таблица повреждена: файл короче заголовка таблицы (" + std::to_string(got) + " байт)", name(),
                       TableFault::kDamaged);
    // A stored length below the prefix size would give the parser too small a buffer, hence the
    // lower bound.
    std::vector<std::uint8_t> bytes(std::max<std::size_t>(dbf::stored_header_length(prefix), sizeof prefix));
    const std::size_t have = file_.read_at(0, bytes.data(), bytes.size());
    // A lagging count is judged below, once a writer may have finished.
    return dbf::parse_header(bytes.data(), have, file_size, name(), true);
  };
  // Widened to 64 bits before multiplying, since a 32-bit count times the record length can pass 4
  // GB.
  auto count_fits = [&](const dbf::Header& h, std::uint64_t file_size) {
    return std::uint64_t{h.header_length} + std::uint64_t{h.record_count} * h.record_length <= file_size;
  };

  // Complete records by file size; a trailing part is dropped. Header 100, record length 50 and
  // 201 bytes give 101 / 50 = 2.
  auto in_file = [&](const dbf::Header& h, std::uint64_t file_size) {
    return file_size < h.header_length ? 0 : (file_size - h.header_length) / h.record_length;
  };

  std::uint64_t file_size = 0;
  header_ = read_header(file_size);
  // Too many or too few counted records both lead to a second look, but only when shared: under an
  // exclusive open no append by another copy can be in progress.
  if ((!count_fits(header_, file_size) || in_file(header_, file_size) > header_.record_count) && !exclusive_) {
    // Another copy may be between writing a record and the header that
    // counts it; once its append lock is free the two must agree.
    lock_append();
    try {
      header_ = read_header(file_size);
    } catch (...) {
      unlock_append();
      throw;
    }
    unlock_append();
  }
  // Only a count too large for the file is refused here. Surplus records are accepted and go to
  // uncounted_.
  if (!count_fits(header_, file_size))
    throw TableError("таблица повреждена: в заголовке " + std::to_string(header_.record_count) +
                         " записей, а в файле (" + std::to_string(file_size) + " байт) столько не помещается",
                     name(), TableFault::kDamaged);
  names_ = FieldNames(header_.fields);
  count_ = header_.record_count;
  const std::uint64_t on_disk = in_file(header_, file_size);
  // With 12 records on disk and a count of 10 this gives 2. The inner minimum keeps the
  // subtraction from going below zero, the outer limit keeps count_ + uncounted_ within 32 bits.
  uncounted_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(on_disk - std::min<std::uint64_t>(on_disk, count_),
                                                                  0xFFFFFFFFu - count_));
  // From here a shared table counts by file size, so surplus records are already in count_.
  if (!exclusive_) refresh_count();
  // Room for the largest single append: the rewritten last record, the new record and the
  // end-of-file byte.
  append_buf_.resize(2 * header_.record_length + 1);
  // Nobody else may write a table opened exclusively, so what this copy has
  // read or written stays true until it writes again.
  if (exclusive_ && record_cache_bytes > 0)
    cache_ = std::make_unique<RecordCache>(header_.record_length, record_cache_bytes);
}

std::uint32_t DbfTable::refresh_count() {
  if (exclusive_) return count_;
  const std::uint64_t size = file_.size();
  if (size < header_.header_length)
    throw TableError("таблица повреждена: файл обрезан внутри заголовка (" + std::to_string(size) + " байт)", name(),
                     TableFault::kDamaged);
  // Whole records only, so a record that another copy has written in part is not counted.
  const std::uint64_t n = (size - header_.header_length) / header_.record_length;
  count_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, 0xFFFFFFFFu));
  return count_;
}

const std::uint8_t* DbfTable::cached_record(std::uint32_t recno) {
  if (const std::uint8_t* p = cache_->find(recno)) return p;
  const std::uint32_t per = cache_->records_per_block();
  // Blocks begin at records 1, per + 1, 2 * per + 1 and so on. With 16 per block, record 20 gives
  // 19 / 16 * 16 + 1 = 17; with count_ at 25 the block then asks for min(16, 9) = 9 records. Needs
  // 1 <= recno <= count_, or the unsigned arithmetic wraps.
  const std::uint32_t first = (recno - 1) / per * per + 1;
  const std::uint32_t n = std::min<std::uint32_t>(per, count_ - first + 1);
  const std::size_t rl = header_.record_length;
  std::uint8_t* block = cache_->add(recno);
  const std::size_t got = file_.read_at(header_.header_length + std::uint64_t{first - 1} * rl, block, n * rl);
  // Only records read in full are declared present, so after a short read the find() below can
  // return null.
  cache_->filled(recno, static_cast<std::uint32_t>(got / rl));
  return cache_->find(recno);
}

void DbfTable::read_record(std::uint32_t recno, std::uint8_t* out) {
  // Held bytes are newer than the file, and a held append is not in the file at all, so they are
  // looked up first.
  if (const std::uint8_t* h = held(recno)) {
    std::memcpy(out, h, header_.record_length);
    return;
  }
  // Numbers outside the table bypass the cache, whose block arithmetic does not hold for them.
  if (cache_ && recno >= 1 && recno <= count_) {
    if (const std::uint8_t* p = cached_record(recno)) {
      std::memcpy(out, p, header_.record_length);
      return;
    }
    // Cut short: the plain read below reports it as it always has.
  }
  const std::uint64_t at = header_.header_length + std::uint64_t{recno - 1} * header_.record_length;
  if (file_.read_at(at, out, header_.record_length) != header_.record_length)
    throw TableError("таблица повреждена: запись " + std::to_string(recno) + " обрезана", name(), TableFault::kDamaged);
}

void DbfTable::read_records(std::uint32_t first, std::uint32_t n, std::uint8_t* out) {
  const std::size_t rl = header_.record_length;
  const std::uint64_t at = header_.header_length + std::uint64_t{first - 1} * rl;
  const std::size_t len = std::size_t{n} * rl;
  // Held appends are not in the file yet: only what it holds is read.
  const std::uint32_t from_file =
      write_back_ ? static_cast<std::uint32_t>(std::min<std::uint64_t>(n, in_file_ >= first ? in_file_ - first + 1 : 0)) : n;
  // With in_file_ at 10, a request for 5 records from 8 reads 3 from the file; 11 and 12 must come
  // from held_.
  const std::size_t file_len = std::size_t{from_file} * rl;
  if (file_len > 0 && file_.read_at(at, out, file_len) != file_len)
    throw TableError("таблица повреждена: записи с " + std::to_string(first) + " по " + std::to_string(first + n - 1) +
                         " обрезаны",
                     name(), TableFault::kDamaged);
  // Laid over the file's bytes after the read, since a held record may also exist in the file in
  // its older state.
  if (!held_.empty()) {
    for (auto it = held_.lower_bound(first); it != held_.end() && it->first < first + n; ++it)
      std::memcpy(out + std::size_t{it->first - first} * rl, held_bytes_.data() + it->second, rl);
  }
  // Records past in_file_ were filled only by the overlay; one that is not held would leave its
  // part of `out` unset.
  if (from_file < n) {
    for (std::uint32_t r = first + from_file; r < first + n; ++r)
      if (!held(r))
        throw TableError("таблица повреждена: записи " + std::to_string(r) + " нет ни в файле, ни в памяти", name(),
                         TableFault::kDamaged);
  }
  // Bulk reads (a whole table for an index or a count array) are kept out:
  // they would only push out the blocks that lookups use.
  if (cache_ && len <= kKeptReadBytes) keep_in_cache(first, n, out);
}

void DbfTable::keep_in_cache(std::uint32_t first, std::uint32_t n, const std::uint8_t* records) {
  // Only blocks that start inside the read: a cached block holds its
  // records from its first on. Blocks already cached hold the same bytes.
  const std::uint32_t per = cache_->records_per_block();
  const std::size_t rl = header_.record_length;
  const std::uint32_t end = first + n;  // one past the last record read
  // Rounds `first` up to the next block start. With 4 per block, records 6 to 15 start at (5 + 3)
  // / 4 * 4 + 1 = 9: block 9 is kept whole, block 13 with its 3 records, and 6 to 8 are passed
  // over.
  for (std::uint32_t b = (first - 1 + per - 1) / per * per + 1; b < end; b += per) {
    if (cache_->find(b)) continue;
    const std::uint32_t k = std::min(per, end - b);
    std::memcpy(cache_->add(b), records + std::size_t{b - first} * rl, std::size_t{k} * rl);
    cache_->filled(b, k);
  }
}

void DbfTable::hold(std::uint32_t recno, const std::uint8_t* record) {
  const std::size_t rl = header_.record_length;
  // The map stores offsets, not pointers, because held_bytes_ may move as it grows; for the same
  // reason a pointer from held() is good only until the next hold(). A record held again reuses
  // its place, so repeated changes cost one write.
  auto [it, added] = held_.try_emplace(recno, held_bytes_.size());
  if (added) held_bytes_.resize(held_bytes_.size() + rl);
  std::memcpy(held_bytes_.data() + it->second, record, rl);
  if (cache_) cache_->store(recno, record);
}

void DbfTable::write_record(std::uint32_t recno, const std::uint8_t* record) {
  if (write_back_) return hold(recno, record);
  const std::uint64_t at = header_.header_length + std::uint64_t{recno - 1} * header_.record_length;
  try {
    file_.write_at(at, record, header_.record_length);
  } catch (...) {
    forget_cache();
    throw;
  }
  // Stored only once the file has accepted the bytes.
  if (cache_) cache_->store(recno, record);
}

void DbfTable::append_record(const std::uint8_t* record, const std::uint8_t* new_last) {
  // One more record would wrap the 32-bit count to 0.
  if (count_ == 0xFFFFFFFFu)
    throw TableError("таблица заполнена: в ней уже наибольшее возможное число записей", name(), TableFault::kFull);
  const std::size_t rl = header_.record_length;
  // On an empty table there is no last record to replace, so new_last is ignored.
  const bool with_last = new_last && count_ > 0;
  if (write_back_) {
    if (with_last) hold(count_, new_last);
    hold(count_ + 1, record);
    // in_file_ stays behind on purpose: records in_file_ + 1 to count_ are the held appends.
    ++count_;
    dbf::encode_count_and_date(stamp_, count_, env_.now());
    stamp_owed_ = true;
    return;
  }
  std::uint8_t* out = append_buf_.data();
  if (with_last) {
    std::memcpy(out, new_last, rl);
    out += rl;
  }
  std::memcpy(out, record, rl);
  out[rl] = dbf::kEndOfFile;
  // With header 100, record length 50 and 10 records, an append with new_last writes 101 bytes at
  // 550: record 10, record 11 over the old end-of-file mark, and the new mark at 650.
  const std::uint64_t at = header_.header_length + std::uint64_t{count_ - (with_last ? 1 : 0)} * rl;
  try {
    file_.write_at(at, append_buf_.data(), (with_last ? 2 : 1) * rl + 1);
  } catch (...) {
    forget_cache();
    throw;
  }
  if (cache_) {
    if (with_last) cache_->store(count_, new_last);
    cache_->store(count_ + 1, record);
  }
  // Raised only after the write succeeded, so a failed append leaves the count as it was.
  ++count_;
  dbf::encode_count_and_date(stamp_, count_, env_.now());
  if (exclusive_) {
    // Later appends encode over the same stamp_, so a run of them costs one header write.
    stamp_owed_ = true;
    return;
  }
  file_.write_at(1, stamp_, sizeof stamp_);
}

void DbfTable::count_uncounted() {
  if (uncounted_ == 0) return;
  if (exclusive_) {
    count_ += uncounted_;
    if (write_back_) in_file_ += uncounted_;
  } else {
    // The append lock spans both the recount and the header write; otherwise another copy could
    // append in between and its newer count would be overwritten by this one.
    lock_append();
    try {
      refresh_count();
    } catch (...) {
      unlock_append();
      throw;
    }
  }
  dbf::encode_count_and_date(stamp_, count_, env_.now());
  try {
    file_.write_at(1, stamp_, sizeof stamp_);
  } catch (...) {
    if (!exclusive_) unlock_append();
    throw;
  }
  if (!exclusive_) unlock_append();
  stamp_owed_ = false;
  uncounted_ = 0;
}

void DbfTable::flush() {
  if (held_.empty()) {
    if (!stamp_owed_) return;
    file_.write_at(1, stamp_, sizeof stamp_);
    stamp_owed_ = false;
    return;
  }
  // owed_writes() adds to its argument, so leftovers of an earlier flush must go first.
  owed_.clear();
  owed_writes(owed_);
  try {
    for (const OwedWrite& w : owed_) file_.write_at(w.offset, w.bytes.data(), w.bytes.size());
  } catch (...) {
    // What reached the file is not known: the held records stay held (a
    // later flush writes them again) and nothing cached is trusted.
    forget_cache();
    throw;
  }
  // Reached only when every write succeeded; from here the held appends count as records of the
  // file.
  held_.clear();
  held_bytes_.clear();
  in_file_ = count_;
  stamp_owed_ = false;
}

void DbfTable::owed_writes(std::vector<OwedWrite>& out) const {
  const std::string file = std::filesystem::path(std::u8string(name().begin(), name().end())).filename().string();
  const std::size_t rl = header_.record_length;
  const auto bytes_of = [&](std::size_t at) {
    return held_bytes_.begin() + static_cast<std::ptrdiff_t>(at);
  };
  // The appended records, back to back with the end-of-file mark, in one
  // write; then the count; then the changed records that may link to them.
  const auto appended = held_.upper_bound(in_file_);
  // Example: in_file_ 10, count_ 12, held 3, 4, 7, 11 and 12. The writes are 11 and 12 with the
  // mark, the stamp, 3 with 4, then 7.
  if (appended != held_.end()) {
    OwedWrite run{file, header_.header_length + std::uint64_t{in_file_} * rl, {}};
    std::uint32_t expect = in_file_ + 1;
    for (auto it = appended; it != held_.end(); ++it, ++expect) {
      // The run goes out as one block from a single offset, so a gap in the numbers would put
      // every later record in the wrong place.
      if (it->first != expect || it->first > count_)
        throw TableMisuse("добавленной записи " + std::to_string(expect) + " нет среди отложенных", name());
      run.bytes.insert(run.bytes.end(), bytes_of(it->second), bytes_of(it->second + rl));
    }
    run.bytes.push_back(dbf::kEndOfFile);
    out.push_back(std::move(run));
  }
  if (stamp_owed_) out.push_back({file, 1, std::vector<std::uint8_t>(stamp_, stamp_ + sizeof stamp_)});
  // The changed records, neighbours in one write each.
  for (auto it = held_.begin(); it != appended;) {
    OwedWrite w{file, header_.header_length + std::uint64_t{it->first - 1} * rl, {}};
    std::uint32_t next = it->first;
    for (; it != appended && it->first == next; ++it, ++next)
      w.bytes.insert(w.bytes.end(), bytes_of(it->second), bytes_of(it->second + rl));
    out.push_back(std::move(w));
  }
}

void DbfTable::set_write_back(bool on) {
  if (on == write_back_) return;
  if (on && !exclusive_)
    throw TableMisuse("отложить запись можно только в таблице, открытой монопольно", name());
  // Flushed while the mode is still on: if this throws, write_back_ stays true and the records
  // stay held.
  if (!on) flush();
  in_file_ = count_;
  write_back_ = on;
}

DbfTable::~DbfTable() {
  // A destructor must not let an exception out, which would end the program; callers who need to
  // know of a failure call flush() first.
  try {
    flush();
  } catch (...) {
    // The records are in the file; only the header's count lags them.
  }
}

void DbfTable::remove_all_records() {
  // Cache and held records go before the file is cut, so no later read or flush can bring back a
  // removed record.
  forget_cache();
  held_.clear();
  held_bytes_.clear();
  in_file_ = 0;
  file_.truncate(header_.header_length);
  stamp_owed_ = false;  // the stamp below supersedes it
  const std::uint8_t eof = dbf::kEndOfFile;
  file_.write_at(header_.header_length, &eof, 1);
  count_ = 0;
  std::uint8_t stamp[7];
  dbf::encode_count_and_date(stamp, 0, env_.now());
  file_.write_at(1, stamp, sizeof stamp);
}

bool DbfTable::lock_record(std::uint32_t recno) {
  // Does not wait: false means another holder has the record, and the caller decides whether to
  // try again.
  return file_.lock(lock_layout::record_byte(recno), 1, LockKind::kWrite, false);
}

void DbfTable::unlock_record(std::uint32_t recno) { file_.unlock(lock_layout::record_byte(recno), 1); }

// Waits, unlike lock_record(), so the holder should release it on every path, errors included, as
// the callers above do.
void DbfTable::lock_append() { file_.lock(lock_layout::kAppendByte, 1, file_.guard_kind(), true); }

void DbfTable::unlock_append() { file_.unlock(lock_layout::kAppendByte, 1); }

}  // namespace vorna::table
