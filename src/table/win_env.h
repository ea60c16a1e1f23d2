// The production Env on Windows: Win32 files (CreateFileW, so names in any
// script), byte-range locks with LockFileEx at the positions of
// lock_layout.h, and the share modes of the open.
//
// Every file is opened shared (reading, writing and renaming allowed to
// others). The table layer's share lock (File::lock_whole_file) then reopens
// the same file with the share mode it asks for: an exclusive hold denies
// writing to everyone else, so every other open for writing, by this program
// or any other, is refused by Windows itself. An open
// refused that way is no error yet: the File it yields refuses the share lock,
// which the table layer reports as its sharing error.
//
// Locks belong to the handle, as the open-file-description locks of
// PosixEnv do: two File objects on one path conflict with each other inside
// one process, and closing one never drops the locks of another. Under Wine
// they become POSIX locks on the same bytes, so a Linux copy and a Windows
// copy on one folder exclude each other.
#pragma once

#include "table/env.h"

namespace vorna::table {

class WinEnv final : public Env {
 public:
  std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode) override;
  bool exists(const std::filesystem::path& path) override;
  bool remove(const std::filesystem::path& path) override;
  void copy(const std::filesystem::path& from, const std::filesystem::path& to) override;
  LocalTime now() override;
};

}  // namespace vorna::table
