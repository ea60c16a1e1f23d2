// The production Env: POSIX files and open-file-description byte-range locks.
//
// Locks are F_OFD_SETLK / F_OFD_SETLKW locks: they belong to the open file,
// so two File objects on one path conflict with each other even inside one
// process (exactly like two copies of the program), and closing one File
// never drops the locks of another. They also exclude classic POSIX locks that
// other xBase programs take at the same positions.
#pragma once

#include "table/env.h"

#ifdef _WIN32
// The Windows build has its own seam; code and tests written against the
// production Env take it under this name unchanged.
#include "table/win_env.h"
namespace vorna::table {
using PosixEnv = WinEnv;
}  // namespace vorna::table
#else
namespace vorna::table {

class PosixEnv final : public Env {
 public:
  std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode) override;
  bool exists(const std::filesystem::path& path) override;
  bool remove(const std::filesystem::path& path) override;
  void copy(const std::filesystem::path& from, const std::filesystem::path& to) override;
  LocalTime now() override;
};

}  // namespace vorna::table
#endif
