#include "table/work_area.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace vorna::table {
namespace {

// Releases the append byte however the append ends.
class AppendLock {
 public:
  explicit AppendLock(DbfTable& t) : t_(t) { t_.lock_append(); }
  ~AppendLock() {
    try {
      t_.unlock_append();
    } catch (...) {
      // Closing the table drops the lock in any case.
    }
  }
  AppendLock(const AppendLock&) = delete;
  AppendLock& operator=(const AppendLock&) = delete;

 private:
  DbfTable& t_;
};

}  // namespace

WorkArea::WorkArea(Env& env, const std::filesystem::path& path, std::string alias, bool exclusive,
                   std::size_t cache_pages, std::size_t record_cache_bytes, bool read_only)
    : env_(env), table_(env, path, exclusive, record_cache_bytes, read_only), alias_(std::move(alias)),
      cache_pages_(cache_pages), read_only_(read_only),
      record_(table_.record_length(), ' '), key_a_(ntx::kMaxKeySize), key_b_(ntx::kMaxKeySize) {
  if (table_.count() == 0) at_phantom(true, true); else at_record(1);
}

WorkArea::~WorkArea() {
  try {
    close();
  } catch (...) {
    // Workspace closes areas explicitly and reports failures there.
  }
}

void WorkArea::close() {
  flush();
  if (!table_.exclusive()) release_record_locks();
  indexes_.clear();
  order_ = 0;
}

int WorkArea::field(std::string_view name) const {
  const int f = table_.field_index(name);
  if (f < 0) throw TableError("в таблице нет поля " + std::string(name), table_.name());
  return f;
}

std::uint32_t WorkArea::reccount() {
  if (pending_append_) return table_.count() + 1;
  return table_.refresh_count();
}

void WorkArea::at_record(std::uint32_t recno) {
  // Every move commits first, so a loaded buffer holds what the file holds;
  // opened exclusively nobody else changes it, and landing on the record
  // already loaded needs no new read. Shared, another copy may have.
  const bool still_loaded = (table_.exclusive() || memory_) && loaded_ && !phantom_ && recno == recno_;
  recno_ = recno;
  phantom_ = false;
  bof_ = eof_ = false;
  loaded_ = still_loaded;
  cursor_valid_ = false;
}

void WorkArea::at_phantom(bool bof, bool eof) {
  recno_ = table_.count() + 1;
  phantom_ = true;
  bof_ = bof;
  eof_ = eof;
  std::fill(record_.begin(), record_.end(), ' ');
  loaded_ = true;
  cursor_valid_ = false;
}

void WorkArea::at_entry(const IndexEntry& e) {
  if (e.recno == 0 || (e.recno > table_.count() && e.recno > table_.refresh_count()))
    throw TableError(std::string(ntx::kDamagedPrefix) + "ключ ссылается на запись " + std::to_string(e.recno) +
                         ", а в таблице всего " + std::to_string(table_.count()) + " записей",
                     indexes_[order_ - 1].file->name(), TableFault::kDamaged);
  at_record(e.recno);
  cursor_ = e;
  cursor_valid_ = true;
}

void WorkArea::load() {
  if (loaded_) return;
  if (memory_ && recno_ <= memory_->count) {
    const std::size_t rl = record_.size();
    std::memcpy(record_.data(), memory_->records.data() + std::size_t{recno_ - 1} * rl, rl);
  } else {
    table_.read_record(recno_, record_.data());
  }
  loaded_ = true;
}

void WorkArea::make_key(std::size_t index, const std::uint8_t* record, std::uint8_t* out) const {
  indexes_[index].keys.make(record, out, indexes_[index].file->key_size());
}

void WorkArea::current_entry(IndexEntry& out) {
  if (cursor_valid_) {
    out = cursor_;
    return;
  }
  load();
  const std::size_t i = static_cast<std::size_t>(order_ - 1);
  make_key(i, record_.data(), key_a_.data());
  out.key.assign(reinterpret_cast<const char*>(key_a_.data()), indexes_[i].file->key_size());
  out.recno = recno_;
}

void WorkArea::release_record_locks() {
  for (std::uint32_t r : locks_) table_.unlock_record(r);
  locks_.clear();
}

void WorkArea::commit() {
  if (!dirty_ && !pending_append_ && !keys_owed_) return;
  if (pending_append_) {
    table_.append_record(record_.data());
    insert_keys();
  } else if (keys_owed_) {
    if (dirty_) table_.write_record(recno_, record_.data());
    insert_keys();
  } else {
    table_.write_record(recno_, record_.data());
    commit_keys();
  }
  dirty_ = false;
  pending_append_ = false;
  keys_owed_ = false;
}

void WorkArea::insert_keys() {
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    make_key(i, record_.data(), key_a_.data());
    indexes_[i].file->insert(key_a_.data(), recno_);
  }
}

void WorkArea::commit_keys() {
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    const unsigned ks = indexes_[i].file->key_size();
    make_key(i, on_disk_.data(), key_a_.data());
    make_key(i, record_.data(), key_b_.data());
    if (std::memcmp(key_a_.data(), key_b_.data(), ks) == 0) continue;
    indexes_[i].file->replace(key_a_.data(), key_b_.data(), recno_);
    if (static_cast<int>(i) == order_ - 1 && cursor_valid_)
      cursor_.key.assign(reinterpret_cast<const char*>(key_b_.data()), ks);
  }
}

void WorkArea::go_to(long long number) {
  commit();
  if (number >= 1 && number <= table_.count()) return at_record(static_cast<std::uint32_t>(number));
  table_.refresh_count();
  if (number >= 1 && number <= table_.count()) return at_record(static_cast<std::uint32_t>(number));
  at_phantom(true, true);
}

void WorkArea::go_top() {
  commit();
  if (order_ == 0) {
    if (table_.count() == 0 && table_.refresh_count() == 0) return at_phantom(true, true);
    return at_record(1);
  }
  IndexEntry e;
  const bool have = memory_ ? memory_->indexes[order_ - 1].first(e) : indexes_[order_ - 1].file->first(e);
  if (have) at_entry(e); else at_phantom(true, true);
}

void WorkArea::go_bottom() {
  commit();
  if (order_ == 0) {
    const std::uint32_t n = table_.refresh_count();
    if (n == 0) return at_phantom(true, true);
    return at_record(n);
  }
  IndexEntry e;
  const bool have = memory_ ? memory_->indexes[order_ - 1].last(e) : indexes_[order_ - 1].file->last(e);
  if (have) at_entry(e); else at_phantom(true, true);
}

void WorkArea::skip(long long count) {
  commit();
  if (count == 0) {
    if (!phantom_) loaded_ = false;  // a fresh look at the record
    return;
  }
  if (order_ == 0) {
    if (count > 0) {
      if (phantom_) return at_phantom(false, true);
      const long long target = recno_ + count;
      if (target <= table_.count() || target <= table_.refresh_count())
        return at_record(static_cast<std::uint32_t>(target));
      return at_phantom(false, true);
    }
    const long long from = phantom_ ? static_cast<long long>(table_.refresh_count()) + 1 : recno_;
    if (table_.count() == 0) return at_phantom(true, true);
    const long long target = from + count;
    if (target >= 1) return at_record(static_cast<std::uint32_t>(std::min<long long>(target, table_.count())));
    at_record(1);
    bof_ = true;
    return;
  }

  if (memory_) return skip_by(memory_->indexes[order_ - 1], count);
  NtxIndex& ix = *indexes_[order_ - 1].file;
  // One take of the index byte for the whole movement, however many steps.
  NtxIndex::Hold hold(ix);
  skip_by(ix, count);
}

template <class Index>
void WorkArea::skip_by(Index& ix, long long count) {
  IndexEntry& here = step_a_;
  IndexEntry& next = step_b_;
  if (count > 0) {
    if (phantom_) return at_phantom(false, true);
    current_entry(here);
    for (long long k = 0; k < count; ++k) {
      if (!ix.next_after(reinterpret_cast<const std::uint8_t*>(here.key.data()), here.recno, next))
        return at_phantom(false, true);
      std::swap(here, next);
    }
    return at_entry(here);
  }
  long long steps = -count;
  if (phantom_) {
    if (!ix.last(here)) return at_phantom(true, true);
    --steps;
  } else {
    current_entry(here);
  }
  for (long long k = 0; k < steps; ++k) {
    if (!ix.prev_before(reinterpret_cast<const std::uint8_t*>(here.key.data()), here.recno, next)) {
      at_entry(here);
      bof_ = true;
      return;
    }
    std::swap(here, next);
  }
  at_entry(here);
}

void WorkArea::seek(std::string_view key, bool soft) {
  commit();
  if (order_ == 0) throw TableMisuse("поиск по ключу без главного индекса", table_.name());
  if (memory_) return seek_by(memory_->indexes[order_ - 1], key, soft);
  seek_by(*indexes_[order_ - 1].file, key, soft);
}

template <class Index>
void WorkArea::seek_by(Index& ix, std::string_view key, bool soft) {
  IndexEntry& e = step_a_;  // its key's buffer is reused from seek to seek
  const std::size_t len = std::min<std::size_t>(key.size(), ix.key_size());
  if (len == 0) {
    found_ = ix.first(e);
    if (found_) at_entry(e); else at_phantom(false, true);
    return;
  }
  bool equal = false;
  const bool have = ix.seek(reinterpret_cast<const std::uint8_t*>(key.data()), len, e, equal);
  found_ = have && equal;
  if (found_ || (have && soft)) at_entry(e); else at_phantom(false, true);
}

std::uint32_t WorkArea::read_records(std::uint32_t first, std::uint32_t n, std::uint8_t* out) {
  commit();
  // The count only grows: the file is asked only when the known one falls short.
  std::uint32_t count = table_.count();
  if (first < 1 || n == 0) return 0;
  if (std::uint64_t{first} + n - 1 > count) count = table_.refresh_count();
  if (first > count) return 0;
  n = std::min(n, count - first + 1);
  table_.read_records(first, n, out);
  return n;
}

std::string_view WorkArea::field_bytes(int f) {
  load();
  return {reinterpret_cast<const char*>(record_.data()) + table_.field_offset(f), table_.fields()[f].width};
}

std::string_view WorkArea::record_bytes() {
  load();
  return {reinterpret_cast<const char*>(record_.data()), record_.size()};
}

std::string_view WorkArea::index_key() {
  if (order_ == 0) throw TableMisuse("ключ записи спрошен без главного индекса", table_.name());
  if (cursor_valid_) return cursor_.key;
  load();
  const std::size_t i = static_cast<std::size_t>(order_ - 1);
  make_key(i, record_.data(), key_a_.data());
  return {reinterpret_cast<const char*>(key_a_.data()), indexes_[i].file->key_size()};
}

bool WorkArea::deleted() {
  if (phantom_) return false;
  load();
  return record_[0] == dbf::kDeletedFlag;
}

void WorkArea::require_writable(const char* what) {
  drop_memory_copy();
  if (phantom_)
    throw TableMisuse(std::string(what) + ": запись " + std::to_string(recno_) + " за последней", table_.name());
  if (!table_.exclusive() && std::find(locks_.begin(), locks_.end(), recno_) == locks_.end())
    throw TableMisuse(std::string(what) + ": запись " + std::to_string(recno_) + " не заблокирована этой копией",
                      table_.name());
  load();
  if (!dirty_ && !pending_append_) on_disk_ = record_;
  dirty_ = true;
}

void WorkArea::put_padded(int f, std::string_view value) {
  require_writable("запись в поле");
  const std::size_t width = table_.fields()[f].width;
  const std::size_t n = std::min(width, value.size());
  std::uint8_t* at = record_.data() + table_.field_offset(f);
  std::memcpy(at, value.data(), n);
  std::memset(at + n, ' ', width - n);
}

void WorkArea::set_deleted(bool on) {
  require_writable("пометка записи");
  record_[0] = static_cast<std::uint8_t>(on ? dbf::kDeletedFlag : dbf::kLiveFlag);
}

bool WorkArea::append_blank(const std::function<void()>& under_append_lock) {
  drop_memory_copy();
  if (table_.exclusive()) {
    commit();
    // Written with its keys at the next commit: nobody else can look before.
    at_record(table_.count() + 1);
    std::fill(record_.begin(), record_.end(), ' ');
    loaded_ = true;
    pending_append_ = true;
    if (under_append_lock) under_append_lock();
    return true;
  }
  AppendLock hold(table_);
  {
    // The previous record's changes and keys reach each index as one
    // change: one take of the index byte, one header write. Only appends
    // hold several index bytes at once, and they all hold the append byte
    // first, so two copies never wait on each other. With nothing owed, no
    // index is touched and none is held.
    const bool owed = dirty_ || keys_owed_;
    std::vector<std::optional<NtxIndex::Hold>> index_holds(owed ? indexes_.size() : 0);
    for (std::size_t i = 0; i < index_holds.size(); ++i) index_holds[i].emplace(*indexes_[i].file);
    const std::uint32_t count = table_.refresh_count();
    // The new record's lock is tried before this copy's other record locks
    // go, so a changed record is still written under its own lock.
    if (!table_.lock_record(count + 1)) {
      commit();
      release_record_locks();
      for (auto& h : index_holds) h->finish();
      return false;
    }
    std::vector<std::uint8_t>& blank = blank_;  // becomes record_ below
    blank.assign(record_.size(), ' ');
    if (dirty_ && recno_ == count) {
      // The changed last record goes out in the same write as the new one.
      table_.append_record(blank.data(), record_.data());
      if (keys_owed_) insert_keys(); else commit_keys();
      dirty_ = false;
      keys_owed_ = false;
    } else {
      commit();
      table_.append_record(blank.data());
    }
    // Already ours if this copy had locked the phantom record.
    locks_.erase(std::remove(locks_.begin(), locks_.end(), count + 1), locks_.end());
    release_record_locks();
    locks_.push_back(count + 1);
    for (auto& h : index_holds) h->finish();
    record_.swap(blank);
    at_record(count + 1);
    loaded_ = true;
    // The new record's keys go into the indexes once, when it is committed
    // with its fields (under its lock): not a blank key now and the real
    // one later. Until then another copy's seek does not find it, as it
    // would not find a blank record by any key it looks for.
    keys_owed_ = true;
  }
  // Index bytes are free again: the caller's work may use any index.
  if (under_append_lock) under_append_lock();
  return true;
}

void WorkArea::zap() {
  drop_memory_copy();
  commit();
  if (!table_.exclusive()) throw TableMisuse("очистка таблицы, открытой не монопольно", table_.name());
  table_.remove_all_records();
  for (auto& ix : indexes_) ix.file->clear();
  at_phantom(true, true);
}

bool WorkArea::rlock() {
  commit();
  if (table_.exclusive()) return true;
  release_record_locks();
  if (read_only_) return false;  // nothing can be written under it
  if (!table_.lock_record(recno_)) return false;
  locks_.push_back(recno_);
  if (!phantom_) loaded_ = false;  // another copy may have changed it before we held the lock
  return true;
}

void WorkArea::unlock() {
  commit();
  if (!table_.write_back()) table_.flush();
  if (!table_.exclusive()) release_record_locks();
}

void WorkArea::flush() {
  commit();
  table_.flush();
  for (auto& ix : indexes_) ix.file->write_held();
}

void WorkArea::owed_writes(std::vector<OwedWrite>& out) {
  commit();
  table_.owed_writes(out);
  for (auto& ix : indexes_) ix.file->owed_writes(out);
}

void WorkArea::set_write_back(bool on) {
  drop_memory_copy();
  commit();
  // Off: the records reach the file before the index pages that point at them.
  table_.set_write_back(on);
  for (auto& ix : indexes_) ix.file->set_write_back(on);
}

void WorkArea::open_index(const std::filesystem::path& path, const KeyFunctions& functions) {
  drop_memory_copy();
  commit();
  std::unique_ptr<NtxIndex> ix;
  try {
    ix = std::make_unique<NtxIndex>(env_, path, table_.exclusive(), cache_pages_, read_only_);
  } catch (const SharingViolation&) {
    throw TableError("индекс монопольно открыт другой копией VORNA; закройте её и повторите", path.string());
  }
  auto source = resolve_expression(table_.header(), table_.name(), ix->expression(), functions, ix->name());
  if (!source)
    throw TableError("неизвестное выражение ключа \"" + ix->expression() + "\" (это не поле таблицы " +
                         table_.name() + " и не известная функция ключа)",
                     ix->name());
  if (source->is_field() && source->field_width() != ix->key_size())
    throw TableError(std::string(ntx::kDamagedPrefix) + "длина ключа " + std::to_string(ix->key_size()) +
                         " не равна ширине " + std::to_string(source->field_width()) + " поля " + ix->expression(),
                     ix->name(), TableFault::kDamaged);
  if (table_.write_back()) ix->set_write_back(true);
  indexes_.push_back({std::move(ix), std::move(*source)});
  if (indexes_.size() == 1) order_ = 1;
  cursor_valid_ = false;
}

void WorkArea::create_index(const std::filesystem::path& path, std::string_view expression,
                            const KeyFunctions& functions) {
  drop_memory_copy();
  commit();
  auto source = resolve_expression(table_.header(), table_.name(), expression, functions, path.string());
  if (!source)
    throw TableError("неизвестное выражение ключа \"" + std::string(expression) + "\" (это не поле таблицы " +
                         table_.name() + " и не известная функция ключа)",
                     path.string());
  const unsigned key_size = source->natural_size();
  if (key_size == 0 || key_size > ntx::kMaxKeySize)
    throw TableError("выражение ключа \"" + std::string(expression) + "\" даёт ключи длиной " +
                         std::to_string(key_size) + " байт (нужно от 1 до 256)",
                     path.string());
  // The keys are read from the file's records: what is held goes there first.
  if (table_.write_back()) flush();
  indexes_.clear();
  order_ = 0;

  // Shared: no other copy appends while the keys are gathered and written.
  std::unique_ptr<AppendLock> hold;
  if (!table_.exclusive()) hold = std::make_unique<AppendLock>(table_);
  const std::uint32_t n = table_.refresh_count();
  SortedKeys keys;
  keys.key_size = key_size;
  keys.keys.resize(std::size_t{n} * key_size);
  keys.recnos.resize(n);
  const std::size_t rl = table_.record_length();
  const std::uint32_t per_read = static_cast<std::uint32_t>(std::max<std::size_t>(1, (1u << 20) / rl));
  std::vector<std::uint8_t> chunk(std::size_t{per_read} * rl);
  for (std::uint32_t first = 1; first <= n; first += per_read) {
    const std::uint32_t got = std::min(per_read, n - first + 1);
    table_.read_records(first, got, chunk.data());
    for (std::uint32_t k = 0; k < got; ++k) {
      const std::uint32_t r = first + k;
      source->make(chunk.data() + k * rl, keys.keys.data() + std::size_t{r - 1} * key_size, key_size);
      keys.recnos[r - 1] = r;
    }
  }
  sort_keys(keys);
  auto ix = NtxIndex::create(env_, path, std::string(expression), keys, table_.exclusive(), cache_pages_);
  if (table_.write_back()) ix->set_write_back(true);
  hold.reset();
  indexes_.push_back({std::move(ix), std::move(*source)});
  order_ = 1;
  go_top();
}

void WorkArea::clear_indexes() {
  drop_memory_copy();
  commit();
  if (table_.write_back()) flush();  // the pages the indexes hold, after the records they point at
  indexes_.clear();
  order_ = 0;
  cursor_valid_ = false;
}

void WorkArea::set_order(int order) {
  if (order < 0 || order > static_cast<int>(indexes_.size()))
    throw TableError("нет индекса номер " + std::to_string(order) + " (открыто " + std::to_string(indexes_.size()) +
                         ")",
                     table_.name());
  commit();
  order_ = order;
  cursor_valid_ = false;
}

FilesState WorkArea::files_state() {
  FilesState state;
  state.stamps.reserve(indexes_.size() + 1);
  state.versions.reserve(indexes_.size());
  state.stamps.push_back(table_.file_stamp());
  for (auto& ix : indexes_) {
    state.stamps.push_back(ix.file->file_stamp());
    state.versions.push_back(ix.file->version_on_file());
  }
  return state;
}

bool WorkArea::take_memory_copy() {
  drop_memory_copy();
  commit();
  auto copy = std::make_unique<MemoryCopy>();
  // Looked at before the reads: a change made meanwhile shows at the next
  // comparison, and the copy is taken again.
  copy->files = files_state();
  copy->count = table_.exclusive() ? table_.count() : table_.refresh_count();
  copy->records.resize(std::size_t{copy->count} * table_.record_length());
  if (copy->count > 0) table_.read_records(1, copy->count, copy->records.data());
  for (auto& open : indexes_) {
    NtxIndex& ix = *open.file;
    MemoryIndex& items = copy->indexes.emplace_back(ix.key_size());
    NtxIndex::Hold hold(ix);  // one consistent state of the tree
    IndexEntry& e = step_a_;
    IndexEntry& next = step_b_;
    bool in_order = true;
    for (bool have = ix.first(e); have && in_order;) {
      // An item of a record the copy lacks is refused by at_entry() as it
      // is: the tree answers for it then.
      in_order = e.recno >= 1 && e.recno <= copy->count &&
                 items.add(reinterpret_cast<const std::uint8_t*>(e.key.data()), e.recno);
      have = ix.next_after(reinterpret_cast<const std::uint8_t*>(e.key.data()), e.recno, next);
      std::swap(e, next);
    }
    hold.finish();
    if (!in_order) return false;
  }
  memory_ = std::move(copy);
  cursor_valid_ = false;
  return true;
}

bool WorkArea::memory_copy_current() { return memory_ && files_state() == memory_->files; }

}  // namespace vorna::table
