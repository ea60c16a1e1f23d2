// A File opened by the table layer: every operating-system failure on it
// becomes a TableError naming the file, so layers above see one error type.
//
// Owns the File (and so every lock taken through it).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/table/env.h"
#include "base/table/workspace.h"

namespace vorna::table {

// The error of an IoError without the path its message starts with.
std::string io_fault(const IoError& e);

class TableFile {
 public:
  // Throws TableError ("cannot open: ...") naming the path.
  TableFile(Env& env, const std::filesystem::path& path, OpenMode mode);

  const std::string& name() const { return name_; }
  std::size_t read_at(std::uint64_t offset, void* buf, std::size_t n);
  void write_at(std::uint64_t offset, const void* buf, std::size_t n);
  std::uint64_t size();
  void truncate(std::uint64_t size);
  bool lock(std::uint64_t start, std::uint64_t len, LockKind kind, bool wait);
  void unlock(std::uint64_t start, std::uint64_t len);

 private:
  std::string name_;
  std::unique_ptr<File> file_;
};

// Takes the share-mode lock of a file just opened: a read lock for a shared
// open, a write lock for an exclusive one. False when another copy's open
// conflicts.
bool take_share_lock(TableFile& file, bool exclusive);

}  // namespace vorna::table
