// Raw files by small-number handle: the sentence body files, transcripts
// and import files, opened without any share lock.
//
// Owns every file it opened until raw close or its own end; a file written
// through it is flushed to the disk (fdatasync) when it closes. Failures are
// results, never exceptions: -1 for a failed open or seek, an empty text or
// false for reads and writes on a bad handle or after an I/O error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "table/env.h"
#include "table/table_types.h"

namespace vorna::table {

class RawFiles {
 public:
  explicit RawFiles(Env& env) : env_(env) {}
  ~RawFiles();
  RawFiles(const RawFiles&) = delete;
  RawFiles& operator=(const RawFiles&) = delete;
  int open(const std::filesystem::path& path, RawMode mode);
  int create(const std::filesystem::path& path);
  long long seek(int handle, long long offset, SeekFrom origin);
  // Up to n bytes from the position (which moves past all bytes read), cut
  // before the first zero byte.
  std::string read(int handle, std::size_t n);
  bool write(int handle, std::string_view bytes);
  void close(int handle);

 private:
  struct Handle {
    std::unique_ptr<File> file;
    std::uint64_t pos = 0;
    bool written = false;
  };
  // Flushes a written file to the disk, then closes it.
  void settle(Handle& h);
  Handle* find(int handle);
  int keep(std::unique_ptr<File> file);

  Env& env_;
  std::vector<Handle> handles_;  // handle h lives at h - 1
};

}  // namespace vorna::table
