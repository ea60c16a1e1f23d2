// The one seam between the table layer (and everything above it) and the
// operating system: files, byte-range locks and the clock.
//
// Production code uses PosixEnv (posix_env.h). Tests substitute an Env that
// fails the Nth read/write/lock, or that plays a second copy holding a lock
// (testing/fault_env.h, in a test-support library the program never links).
// Nothing in the project calls open/pread/fcntl/time directly, nor makes,
// lists or removes a folder past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorna::table {

// An operating-system failure on a file the caller named. The table layer turns
// it into a TableError; raw-file callers see it as a failed handle.
class IoError : public std::runtime_error {
 public:
  IoError(std::string path, std::string what)
      : std::runtime_error(path + ": " + what), path_(std::move(path)) {}
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

enum class LockKind { kRead, kWrite };

// What tells one state of a file from another without reading it: its size
// and its last modification time in nanoseconds (0 where the system keeps
// none, and then only the size tells).
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

// One open file. Owned by whoever opened it; closing (destruction) drops every
// lock taken through this object and no other (open-file-description locks).
class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at offset; returns how many were read (short at EOF).
  virtual std::size_t read_at(std::uint64_t offset, void* buf, std::size_t n) = 0;
  // Writes all n bytes at offset, extending the file as needed. Throws IoError.
  virtual void write_at(std::uint64_t offset, const void* buf, std::size_t n) = 0;
  virtual std::uint64_t size() = 0;
  virtual FileStamp stamp() { return {size(), 0}; }
  virtual void truncate(std::uint64_t size) = 0;
  // Byte-range lock. wait=false: returns false at once when another holder
  // conflicts. wait=true: blocks until granted. Throws IoError on other errors.
  virtual bool lock(std::uint64_t start, std::uint64_t len, LockKind kind, bool wait) = 0;
  virtual void unlock(std::uint64_t start, std::uint64_t len) = 0;
  // Flushes the file's written data to the disk (fdatasync). Throws IoError.
  virtual void sync() {}
  // The whole-file share lock that some other xBase runtimes take with
  // flock(): shared for kRead, exclusive for kWrite, never waiting. False
  // when another open of the file holds a conflicting one. On a file system
  // where flock() becomes a byte-range lock (NFS, SMB) it would collide with
  // the record locks of other copies: there it takes nothing and says true.
  virtual bool lock_whole_file(LockKind kind) {
    (void)kind;
    return true;
  }
};

enum class OpenMode {
  kReadOnly,      // existing file, read only
  kReadWrite,     // existing file, read and write
  kCreate,        // create or truncate, read and write
};

// Local wall-clock time, the only source of chance in the program.
struct LocalTime {
  int year = 2000;  // full year
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0, minute = 0, second = 0;
  int hundredths = 0;  // 0..99
  // Seconds since midnight with hundredths, as the greetings and draws use it.
  double seconds_since_midnight() const {
    return hour * 3600.0 + minute * 60.0 + second + hundredths / 100.0;
  }
};

// What a path names, as far as opening it for reading cares: only a regular
// file can be read to its end; a named pipe blocks the open until a writer
// comes, a device may never end.
enum class FileKind { kMissing, kRegular, kFolder, kPipe, kDevice, kSocket, kOther };

class Env {
 public:
  virtual ~Env() = default;
  // Opens a file; throws IoError naming the path when it cannot be opened
  // or is no regular file (never waiting for a pipe's writer).
  virtual std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode) = 0;
  virtual bool exists(const std::filesystem::path& path) = 0;
  // Follows symbolic links. The default asks the file system.
  virtual FileKind kind_of(const std::filesystem::path& path);
  // The last change of the file's contents, in nanoseconds of the system
  // clock; 0 when it cannot be told. The default asks the file system.
  virtual std::int64_t modified_at(const std::filesystem::path& path);
  // Removes a file; false (and no exception) when it is missing or busy.
  virtual bool remove(const std::filesystem::path& path) = 0;
  // Copies a whole file, replacing the target. Throws IoError.
  virtual void copy(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  // Puts `from` in the place of `to` in one step (replacing it), then makes
  // the change durable by syncing the folder: after a crash the name holds
  // the old file or the new one, never a part. Throws IoError.
  virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to);

  // Folders. The defaults ask the file system. Failures throw IoError naming
  // the path; for the first three its text after the path is the cause alone
  // (system_fault.h), so a caller can put it in a sentence of its own.
  // Makes `path` and the folders above it that are missing; nothing when it
  // is a folder already.
  virtual void create_folder(const std::filesystem::path& path);
  // The names (no path) of what the folder holds, in no set order.
  virtual std::vector<std::filesystem::path> list_folder(const std::filesystem::path& path);
  // Removes the folder and all it holds; nothing when it is missing.
  virtual void remove_folder(const std::filesystem::path& path);
  // Makes the names in the folder (files made, renamed or removed there)
  // durable. Where the system cannot sync a folder, it does nothing.
  virtual void sync_folder(const std::filesystem::path& path);
  virtual LocalTime now() = 0;
  // Waits that many milliseconds (between the attempts of a retry series).
  virtual void pause(int milliseconds);
};

}  // namespace vorna::table
