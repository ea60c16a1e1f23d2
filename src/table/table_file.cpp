/*
 * Wraps one open file so that an IoError from it leaves as a TableError of kind kSystem, carrying
 * the file's name. Writes and truncation set a flag that sync() uses to decide whether a flush is
 * owed, and the destructor makes a last attempt at that flush. Requests that a read-only file
 * cannot serve are turned down before the File is called. take_share_lock() builds on these calls
 * to claim a freshly opened file.
 */
#include "table/table_file.h"

#include "table/lock_layout.h"

namespace vorna::table {

std::string io_fault(const IoError& e) {
  std::string msg = e.what();
  // TableError adds the file name itself, so leaving it here would show it twice. For path
  // "a.dbf", "a.dbf: X" becomes "X"; a message without that prefix is kept whole.
  const std::string prefix = e.path() + ": ";
  if (msg.compare(0, prefix.size(), prefix) == 0) msg.erase(0, prefix.size());
  return msg;
}

TableFile::TableFile(Env& env, const std::filesystem::path& path, OpenMode mode)
    : name_(path.string()), read_only_(mode == OpenMode::kReadOnly) {
  try {
    file_ = env.open(path, mode);
  } catch (const IoError& e) {
    throw TableError(io_fault(e), name_, TableFault::kSystem);
  }
}

TableFile::~TableFile() {
  // An exception leaving a destructor would end the program, so a failed flush is swallowed here.
  try {
    sync();
  } catch (...) {
    // Everything was handed to the system; only the flush to disk failed.
  }
}

void TableFile::sync() {
  // A moved-from object has no file but may still carry the written flag, and its destructor calls
  // this too; without the null test it would crash.
  if (!file_ || !written_) return;
  try {
    file_->sync();
  } catch (const IoError& e) {
    throw TableError(io_fault(e), name_, TableFault::kSystem);
  }
  // Cleared only after success, so a failed flush is tried again by the next sync() or by the
  // destructor.
  written_ = false;
}

bool TableFile::lock_whole_file(LockKind kind) {
  try {
    return file_->lock_whole_file(kind);
  } catch (const IoError& e) {
    throw TableError(io_fault(e), name_, TableFault::kSystem);
  }
}

std::size_t TableFile::read_at(std::uint64_t offset, void* buf, std::size_t n) {
  try {
    return file_->read_at(offset, buf, n);
  } catch (const IoError& e) {
    throw TableError(io_fault(e), name_, TableFault::kSystem);
  }
}

void TableFile::write_at(std::uint64_t offset, const void* buf, std::size_t n) {
  // Takes the default kind kRefused, which lets callers tell this from a failure of the system.
  if (read_only_) throw TableError("файл открыт только для чтения: записать в него нельзя", name_);
  // Set before the attempt, because a write that fails midway may already have changed the file
  // and still needs a flush.
  written_ = true;
  try {
    file_->write_at(offset, buf, n);
  } catch (const IoError& e) {
    throw TableError(io_fault(e), name_, TableFault::kSystem);
  }
}

std::uint64_t TableFile::size() {
  try {
    return file_->size();
  } catch (const IoError& e) {
    throw TableError(io_fault(e), name_, TableFault::kSystem);
  }
}

FileStamp TableFile::stamp() {
  try {
    return file_->stamp();
  } catch (const IoError& e) {
    throw TableError(io_fault(e), name_, TableFault::kSystem);
  }
}

void TableFile::truncate(std::uint64_t size) {
  if (read_only_) throw TableError("файл открыт только для чтения: изменить его длину нельзя", name_);
  written_ = true;
  try {
    file_->truncate(size);
  } catch (const IoError& e) {
    throw TableError(io_fault(e), name_, TableFault::kSystem);
  }
}

bool TableFile::lock(std::uint64_t start, std::uint64_t len, LockKind kind, bool wait) {
  if (read_only_ && kind == LockKind::kWrite) throw TableError("файл открыт только для чтения: заблокировать его для записи нельзя", name_);
  try {
    return file_->lock(start, len, kind, wait);
  } catch (const IoError& e) {
    throw TableError(io_fault(e), name_, TableFault::kSystem);
  }
}

void TableFile::unlock(std::uint64_t start, std::uint64_t len) {
  try {
    file_->unlock(start, len);
  } catch (const IoError& e) {
    throw TableError(io_fault(e), name_, TableFault::kSystem);
  }
}

bool take_share_lock(TableFile& file, bool exclusive) {
  const LockKind kind = exclusive ? LockKind::kWrite : LockKind::kRead;
  // Neither request waits: a conflict is reported at once.
  if (!file.lock(lock_layout::kShareModeByte, 1, kind, false)) return false;
  if (file.lock_whole_file(kind)) return true;
  // Gives the byte back when the second lock fails; otherwise this open would go on blocking other
  // copies for as long as the file object lives.
  file.unlock(lock_layout::kShareModeByte, 1);
  return false;
}

}  // namespace vorna::table
