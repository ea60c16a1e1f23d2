/*
 * Carries out file and folder operations through Linux system calls. PosixEnv::open() checks what
 * it opened and hands the descriptor to a PosixFile, which uses it for positioned reads and
 * writes, locks and syncing until its destructor closes it. Two separate kinds of lock are used:
 * fcntl locks on byte ranges and flock() on the whole file. Failed operations mostly become an
 * IoError with the path and the system's reason, while simple queries such as exists() or
 * modified_at() report failure in their return value.
 */
#include "table/posix_env.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/vfs.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include <system_error>

#include "table/system_fault.h"

namespace vorna::table {
namespace {

// The step that failed and what the system said, in Russian.
std::string os_error(const std::string& what, int err) {
  return what + ": " + system_fault_text(std::error_code(err, std::generic_category()));
}

// File systems whose flock() is a whole-file byte-range lock: there it would
// collide with the record locks of other copies.
bool flock_is_byte_range(int fd) {
  // NFS and SMB mounts on Linux turn flock() into a byte-range lock over the whole file. When the
  // file system cannot be determined the answer is false, and flock() is used.
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return false;
  constexpr unsigned long kCifs = 0xFF534D42, kSmb2 = 0xFE534D42;
  const auto type = static_cast<unsigned long>(fs.f_type);
  return type == NFS_SUPER_MAGIC || type == SMB_SUPER_MAGIC || type == kCifs || type == kSmb2;
}

// fdatasync() flushes the data and the metadata needed to read it back, such as a new length, but
// need not flush the modification time.
void sync_fd(int fd, const std::string& path) {
  while (::fdatasync(fd) != 0) {
    if (errno != EINTR) throw IoError(path, os_error("не удалось сохранить записанное на диск", errno));
  }
}

// Owns the descriptor. Reads and writes pass their own offset, so no call depends on a file
// position left by another.
class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  // Closing also drops the locks taken through this open file, unless a duplicate of the
  // descriptor is still open.
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  // Repeats partial reads, so a count below n means the end of the file. Asking for 1024 bytes at
  // offset 1024 of a 1500-byte file returns 476, which the index pager treats as a page past the
  // end.
  std::size_t read_at(std::uint64_t offset, void* buf, std::size_t n) override {
    auto* out = static_cast<char*>(buf);
    std::size_t done = 0;
    while (done < n) {
      ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
      if (got < 0) {
        if (errno == EINTR) continue;
        throw IoError(path_, os_error("не удалось прочитать файл", errno));
      }
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

  // Continues after a partial write from the first byte not yet accepted. If a later step fails,
  // the bytes already written stay in the file.
  void write_at(std::uint64_t offset, const void* buf, std::size_t n) override {
    const auto* in = static_cast<const char*>(buf);
    std::size_t done = 0;
    while (done < n) {
      ssize_t put = ::pwrite(fd_, in + done, n - done, static_cast<off_t>(offset + done));
      if (put < 0) {
        if (errno == EINTR) continue;
        throw IoError(path_, os_error("не удалось записать в файл", errno));
      }
      done += static_cast<std::size_t>(put);
    }
  }

  std::uint64_t size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) throw IoError(path_, os_error("не удалось узнать размер файла", errno));
    return static_cast<std::uint64_t>(st.st_size);
  }

  FileStamp stamp() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) throw IoError(path_, os_error("не удалось узнать размер и время изменения файла", errno));
    // Seconds are widened to 64 bits before the multiplication; 2 s and 5 ns give 2000000005.
    return {static_cast<std::uint64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
  }

  // Works in both directions: a larger size extends the file with zero bytes.
  void truncate(std::uint64_t size) override {
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      if (errno != EINTR) throw IoError(path_, os_error("не удалось изменить длину файла", errno));
    }
  }

  // Open-file-description locks belong to this opening, not to the process, so two openings within
  // one program also exclude each other. A write lock needs a descriptor open for writing, and a
  // `len` of 0 reaches to the end of the file however far it grows. False is returned only when
  // `wait` is off and another holder conflicts.
  bool lock(std::uint64_t start, std::uint64_t len, LockKind kind, bool wait) override {
    // Zeroed as a whole because these lock commands require l_pid to be 0.
    struct flock fl {};
    fl.l_type = kind == LockKind::kRead ? F_RDLCK : F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    fl.l_len = static_cast<off_t>(len);
    for (;;) {
      if (::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
      if (errno == EINTR) continue;
      if (!wait && (errno == EAGAIN || errno == EACCES)) return false;
      throw IoError(path_, os_error("не удалось заблокировать запись файла", errno));
    }
  }

  void unlock(std::uint64_t start, std::uint64_t len) override {
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    fl.l_len = static_cast<off_t>(len);
    while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
      if (errno != EINTR) throw IoError(path_, os_error("не удалось снять блокировку записи файла", errno));
    }
  }

  void sync() override { sync_fd(fd_, path_); }

  bool lock_whole_file(LockKind kind) override {
    // True here means that no lock was taken: on such mounts this call excludes nobody.
    if (flock_is_byte_range(fd_)) return true;
    // Never waits. On a descriptor that already holds a flock() lock, a call with the other kind
    // converts that lock instead of adding a second.
    const int op = (kind == LockKind::kRead ? LOCK_SH : LOCK_EX) | LOCK_NB;
    for (;;) {
      if (::flock(fd_, op) == 0) return true;
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK) return false;
      throw IoError(path_, os_error("не удалось заблокировать файл", errno));
    }
  }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

void Env::pause(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

FileKind Env::kind_of(const std::filesystem::path& path) {
  struct stat st;
  // A path that cannot be examined, for instance for lack of permission, also counts as missing.
  // Symbolic links are followed, so the target's kind is reported.
  if (::stat(path.c_str(), &st) != 0) return FileKind::kMissing;
  if (S_ISREG(st.st_mode)) return FileKind::kRegular;
  if (S_ISDIR(st.st_mode)) return FileKind::kFolder;
  if (S_ISFIFO(st.st_mode)) return FileKind::kPipe;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return FileKind::kDevice;
  if (S_ISSOCK(st.st_mode)) return FileKind::kSocket;
  return FileKind::kOther;
}

std::int64_t Env::modified_at(const std::filesystem::path& path) {
  struct stat st;
  // 0 stands for a time that could not be read; otherwise the unit is nanoseconds, as in stamp().
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Replaces an existing target in one step, then syncs the folder so that the new name survives a
// crash. The file's own contents are not synced here; the caller must have done that before.
void Env::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0)
    throw IoError(to.string(), os_error("не удалось записать файл на его место", errno));
  // A bare file name has an empty parent path, which cannot be opened, so the current folder is
  // named explicitly.
  sync_folder(to.has_parent_path() ? to.parent_path() : std::filesystem::path("."));
}

void Env::create_folder(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) throw IoError(path.string(), system_fault_text(ec));
  // Checked separately so that something other than a folder at this path is not taken for
  // success.
  if (kind_of(path) != FileKind::kFolder)
    throw IoError(path.string(), system_fault_text(std::make_error_code(std::errc::not_a_directory)));
}

std::vector<std::filesystem::path> Env::list_folder(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> names;
  std::error_code ec;
  // A failed increment sets ec and ends the loop, and the check below turns it into an error
  // rather than a shortened list. The order of names is unspecified.
  for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename());
  if (ec) throw IoError(path.string(), system_fault_text(ec));
  return names;
}

void Env::remove_folder(const std::filesystem::path& path) {
  std::error_code ec;
  // Deletes the whole tree below the path; a path that does not exist is no error.
  std::filesystem::remove_all(path, ec);
  if (ec) throw IoError(path.string(), system_fault_text(ec));
}

void Env::sync_folder(const std::filesystem::path& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) throw IoError(folder.string(), os_error("не удалось открыть папку, чтобы сохранить её на диск", errno));
  const int rc = ::fsync(dir);
  // Saved at once, since close() may overwrite errno.
  const int err = errno;
  ::close(dir);
  // Some file systems cannot sync a folder (EINVAL): there nothing more can be done.
  if (rc != 0 && err != EINVAL) throw IoError(folder.string(), os_error("не удалось сохранить папку на диск", err));
}

std::unique_ptr<File> PosixEnv::open(const std::filesystem::path& path, OpenMode mode) {
  // Not blocking: a named pipe without a writer would hold the open (and the
  // program) until one came. It is refused below like any file that is no
  // regular one.
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case OpenMode::kReadOnly: flags |= O_RDONLY; break;
    case OpenMode::kReadWrite: flags |= O_RDWR; break;
    // An existing file loses its contents in the open call itself, before the checks below.
    case OpenMode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw IoError(path.string(), os_error("не удалось открыть файл", errno));
  struct stat st;
  // The open descriptor is examined rather than the path, so the answer concerns the very file
  // that was opened.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw IoError(path.string(), "это папка, а не файл");
  }
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw IoError(path.string(), "это не обычный файл (именованный канал, устройство или сокет), читать его нельзя");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<PosixFile>(fd, path.string());
}

bool PosixEnv::exists(const std::filesystem::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Gives no reason for a failure: false covers a missing file as well as a refused deletion.
bool PosixEnv::remove(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0; }

void PosixEnv::copy(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) throw IoError(to.string(), "не удалось скопировать сюда файл " + from.string() + ": " + system_fault_text(ec));
}

LocalTime PosixEnv::now() {
  struct timeval tv;
  ::gettimeofday(&tv, nullptr);
  time_t secs = tv.tv_sec;
  struct tm tm;
  ::localtime_r(&secs, &tm);
  LocalTime t;
  // The system counts years from 1900 and months from 0; days of the month already start at 1.
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  // Cuts microseconds down without rounding: 987654 becomes 98, so the result stays within 0 to
  // 99.
  t.hundredths = static_cast<int>(tv.tv_usec / 10000);
  return t;
}

}  // namespace vorna::table
