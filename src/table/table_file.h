// A File opened by the table layer: every operating-system failure on it
// becomes a TableError naming the file, so layers above see one error type.
//
// Owns the File (and so every lock taken through it). Promises: a file this
// object wrote to is flushed to the disk (fdatasync) when it closes, so what
// was written survives a power cut as well as a crash of the program.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "table/env.h"
#include "table/table_types.h"

namespace vorna::table {

// The error of an IoError without the path its message starts with.
std::string io_fault(const IoError& e);

class TableFile {
 public:
  // Throws TableError ("cannot open: ...") naming the path.
  TableFile(Env& env, const std::filesystem::path& path, OpenMode mode);
  TableFile(TableFile&&) = default;
  TableFile& operator=(TableFile&&) = default;
  ~TableFile();  // best effort sync(); call sync() first to see a failure

  const std::string& name() const { return name_; }
  // Opened with OpenMode::kReadOnly: writes, truncation and write locks are
  // refused with a TableError before they reach the system.
  bool read_only() const { return read_only_; }
  // The lock kind that keeps writers out while this copy reads under a lock
  // byte: a write lock, as every copy takes it, or a read lock on a file
  // this copy cannot write (a write lock there needs write access, and a
  // reader need not keep other readers out).
  LockKind guard_kind() const { return read_only_ ? LockKind::kRead : LockKind::kWrite; }
  // The file now lives under another name (it was renamed).
  void renamed(std::string name) { name_ = std::move(name); }
  std::size_t read_at(std::uint64_t offset, void* buf, std::size_t n);
  void write_at(std::uint64_t offset, const void* buf, std::size_t n);
  std::uint64_t size();
  FileStamp stamp();
  void truncate(std::uint64_t size);
  bool lock(std::uint64_t start, std::uint64_t len, LockKind kind, bool wait);
  void unlock(std::uint64_t start, std::uint64_t len);
  bool lock_whole_file(LockKind kind);
  // Flushes to the disk what this object wrote, when it wrote anything.
  void sync();

 private:
  std::string name_;
  std::unique_ptr<File> file_;
  bool written_ = false;
  bool read_only_ = false;
};

// Takes the share-mode locks of a file just opened: on the share-mode byte
// and on the whole file (as flock() runtimes do), each a read lock for a
// shared open and a write lock for an exclusive one. False, holding
// neither, when another copy's open conflicts with either.
bool take_share_lock(TableFile& file, bool exclusive);

}  // namespace vorna::table
