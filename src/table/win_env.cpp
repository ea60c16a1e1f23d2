#include "table/win_env.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <system_error>
#include <thread>

#include "table/system_fault.h"

namespace vorna::table {
namespace {

std::string utf8_of(const wchar_t* text, int length) {
  if (length == 0) return {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), bytes, nullptr, nullptr);
  return out;
}

// Why a step failed, in Russian: the codes a user can act on by name, others
// by number (the system's own words follow its language, which may not be
// the program's).
std::string cause(DWORD code) {
  using std::errc;
  static const std::map<DWORD, errc> as_errno = {
      {ERROR_ACCESS_DENIED, errc::permission_denied},
      {ERROR_FILE_NOT_FOUND, errc::no_such_file_or_directory},
      {ERROR_PATH_NOT_FOUND, errc::no_such_file_or_directory},
      {ERROR_DISK_FULL, errc::no_space_on_device},
      {ERROR_HANDLE_DISK_FULL, errc::no_space_on_device},
      {ERROR_WRITE_PROTECT, errc::read_only_file_system},
      {ERROR_FILENAME_EXCED_RANGE, errc::filename_too_long},
      {ERROR_FILE_EXISTS, errc::file_exists},
      {ERROR_ALREADY_EXISTS, errc::file_exists},
      {ERROR_TOO_MANY_OPEN_FILES, errc::too_many_files_open},
      {ERROR_NOT_ENOUGH_MEMORY, errc::not_enough_memory},
      {ERROR_OUTOFMEMORY, errc::not_enough_memory},
      {ERROR_DIR_NOT_EMPTY, errc::directory_not_empty},
      {ERROR_NOT_READY, errc::io_error},
      {ERROR_CRC, errc::io_error},
      {ERROR_READ_FAULT, errc::io_error},
      {ERROR_WRITE_FAULT, errc::io_error},
      {ERROR_NOT_SAME_DEVICE, errc::cross_device_link},
      {ERROR_SHARING_VIOLATION, errc::device_or_resource_busy},
      {ERROR_LOCK_VIOLATION, errc::device_or_resource_busy},
  };
  const auto known = as_errno.find(code);
  if (known != as_errno.end()) return system_fault_text(std::make_error_code(known->second));
  return "системная ошибка " + std::to_string(code);
}

std::string os_error(const std::string& what, DWORD code) { return what + ": " + cause(code); }

// A failure std::filesystem reported: a Windows code, or an errno value.
std::string cause(const std::error_code& ec) {
  return ec.category() == std::system_category() ? cause(static_cast<DWORD>(ec.value())) : system_fault_text(ec);
}

bool is_sharing_fault(DWORD code) { return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION; }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// An exclusive hold denies writing to every other open. It still lets others
// read, since this program reads its own held files through second handles
// (the check of each index at start-up, the copies an export makes), and
// lets the crash-safe rebuild rename a new file into the held one's place.
// Every other copy of VORNA opens for writing, or takes the share-mode byte,
// so it is refused all the same.
constexpr DWORD kShareNone = FILE_SHARE_READ | FILE_SHARE_DELETE;

OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

// The current name of every file open through a WinEnv in this process. A
// File must open itself again to change its share mode, and a rename (which
// any Env, wrapped or not, makes through Env::rename) may have moved it since
// it was opened; Windows keeps no such record that Wine answers for. It is
// the seam's own bookkeeping of system state, as the system's handle table
// is, hence one per process.
class OpenNames {
 public:
  static OpenNames& of_this_process() {
    static OpenNames names;
    return names;
  }
  std::shared_ptr<std::wstring> add(std::wstring path) {
    auto name = std::make_shared<std::wstring>(std::move(path));
    std::lock_guard<std::mutex> hold(mutex_);
    std::erase_if(names_, [](const std::weak_ptr<std::wstring>& n) { return n.expired(); });
    names_.push_back(name);
    return name;
  }
  std::wstring current(const std::shared_ptr<std::wstring>& name) {
    std::lock_guard<std::mutex> hold(mutex_);
    return *name;
  }
  void renamed(const std::wstring& from, const std::wstring& to) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (const auto& weak : names_)
      if (auto name = weak.lock(); name && *name == from) *name = to;
  }

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<std::wstring>> names_;
};

class WinFile final : public File {
 public:
  // `handle` is INVALID_HANDLE_VALUE for a file another program holds
  // exclusively: such a File refuses the share lock and every access.
  WinFile(HANDLE handle, std::wstring path, std::string name, DWORD access)
      : handle_(handle), path_(OpenNames::of_this_process().add(std::move(path))), name_(std::move(name)),
        access_(access) {}
  ~WinFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  WinFile(const WinFile&) = delete;
  WinFile& operator=(const WinFile&) = delete;

  std::size_t read_at(std::uint64_t offset, void* buf, std::size_t n) override {
    usable("не удалось прочитать файл");
    auto* out = static_cast<char*>(buf);
    std::size_t done = 0;
    while (done < n) {
      OVERLAPPED o = at(offset + done);
      DWORD got = 0;
      const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(n - done, 1u << 30));
      if (!ReadFile(handle_, out + done, ask, &got, &o)) {
        const DWORD code = GetLastError();
        if (code == ERROR_HANDLE_EOF) break;
        throw IoError(name_, os_error("не удалось прочитать файл", code));
      }
      if (got == 0) break;
      done += got;
    }
    return done;
  }

  void write_at(std::uint64_t offset, const void* buf, std::size_t n) override {
    usable("не удалось записать в файл");
    const auto* in = static_cast<const char*>(buf);
    std::size_t done = 0;
    while (done < n) {
      OVERLAPPED o = at(offset + done);
      DWORD put = 0;
      const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(n - done, 1u << 30));
      if (!WriteFile(handle_, in + done, ask, &put, &o)) throw IoError(name_, os_error("не удалось записать в файл", GetLastError()));
      if (put == 0) throw IoError(name_, "не удалось записать в файл: система не записала ни байта");
      done += put;
    }
  }

  std::uint64_t size() override {
    usable("не удалось узнать размер файла");
    LARGE_INTEGER bytes;
    if (!GetFileSizeEx(handle_, &bytes)) throw IoError(name_, os_error("не удалось узнать размер файла", GetLastError()));
    return static_cast<std::uint64_t>(bytes.QuadPart);
  }

  void truncate(std::uint64_t size) override {
    usable("не удалось изменить длину файла");
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end))
      throw IoError(name_, os_error("не удалось изменить длину файла", GetLastError()));
  }

  // LockFileEx stacks locks of one handle where fcntl replaces them: a range
  // this File already holds is kept (same kind) or converted (other kind), so
  // callers see the POSIX behaviour PosixEnv gives them.
  bool lock(std::uint64_t start, std::uint64_t len, LockKind kind, bool wait) override {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    const auto held = held_.find(start);
    if (held != held_.end() && held->second.len == len) {
      if (held->second.kind == kind) return true;
      release(start, len);
      held_.erase(held);
    }
    if (!take(start, len, kind, wait)) return false;
    held_[start] = Held{len, kind};
    return true;
  }

  void unlock(std::uint64_t start, std::uint64_t len) override {
    const auto held = held_.find(start);
    if (held == held_.end() || held->second.len != len) return;  // nothing held there: as fcntl, no error
    held_.erase(held);
    release(start, len);
  }

  void sync() override {
    if (handle_ == INVALID_HANDLE_VALUE || !(access_ & GENERIC_WRITE)) return;
    if (!FlushFileBuffers(handle_)) throw IoError(name_, os_error("не удалось сохранить записанное на диск", GetLastError()));
  }

  // The share mode is a property of the handle: the file is opened again with
  // the one asked for, and the byte locks held so far are taken again on the
  // new handle.
  bool lock_whole_file(LockKind kind) override {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    const DWORD share = kind == LockKind::kWrite ? kShareNone : kShareAll;
    if (share == share_) return true;
    const std::wstring here = OpenNames::of_this_process().current(path_);
    CloseHandle(handle_);
    handle_ = CreateFileW(here.c_str(), access_, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool granted = handle_ != INVALID_HANDLE_VALUE;
    const DWORD code = granted ? ERROR_SUCCESS : GetLastError();
    if (!granted) {
      handle_ = CreateFileW(here.c_str(), access_, share_, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle_ == INVALID_HANDLE_VALUE) throw IoError(name_, os_error("не удалось открыть файл снова", GetLastError()));
      if (!is_sharing_fault(code)) throw IoError(name_, os_error("не удалось сменить режим совместного доступа к файлу", code));
    } else {
      share_ = share;
    }
    for (auto it = held_.begin(); it != held_.end();) {
      if (take(it->first, it->second.len, it->second.kind, false)) {
        ++it;
      } else {
        it = held_.erase(it);
        granted = false;
      }
    }
    return granted;
  }

 private:
  struct Held {
    std::uint64_t len;
    LockKind kind;
  };

  void usable(const char* what) const {
    if (handle_ == INVALID_HANDLE_VALUE)
      throw IoError(name_, os_error(what, ERROR_SHARING_VIOLATION));
  }

  bool take(std::uint64_t start, std::uint64_t len, LockKind kind, bool wait) {
    OVERLAPPED o = at(start);
    DWORD flags = kind == LockKind::kWrite ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if (!wait) flags |= LOCKFILE_FAIL_IMMEDIATELY;
    if (LockFileEx(handle_, flags, 0, static_cast<DWORD>(len & 0xFFFFFFFFu), static_cast<DWORD>(len >> 32), &o))
      return true;
    const DWORD code = GetLastError();
    if (!wait && (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)) return false;
    throw IoError(name_, os_error("не удалось заблокировать запись файла", code));
  }

  void release(std::uint64_t start, std::uint64_t len) {
    OVERLAPPED o = at(start);
    if (!UnlockFileEx(handle_, 0, static_cast<DWORD>(len & 0xFFFFFFFFu), static_cast<DWORD>(len >> 32), &o)) {
      const DWORD code = GetLastError();
      if (code != ERROR_NOT_LOCKED) throw IoError(name_, os_error("не удалось снять блокировку записи файла", code));
    }
  }

  HANDLE handle_;
  std::shared_ptr<std::wstring> path_;  // where the file is now, kept up to date by OpenNames
  std::string name_;
  DWORD access_;
  DWORD share_ = kShareAll;
  std::map<std::uint64_t, Held> held_;
};

std::string utf8_name(const std::filesystem::path& path) {
  const std::wstring& w = path.native();
  return utf8_of(w.c_str(), static_cast<int>(w.size()));
}

// The rename as POSIX makes it (Windows 10 and later): the target may still be
// open in another handle that shares deletion, as the held index of a
// crash-safe rebuild is. Classic MoveFileExW refuses that case.
bool posix_rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  HANDLE h = CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const std::wstring& target = to.native();
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + (target.size() + 1) * sizeof(wchar_t), '\0');
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  // Named only by the headers for Windows 10; the values are fixed.
  constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
  constexpr DWORD kReplaceIfExists = 0x1, kPosixSemantics = 0x2;
  const DWORD flags = kReplaceIfExists | kPosixSemantics;
  std::memcpy(info, &flags, sizeof flags);
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, target.c_str(), (target.size() + 1) * sizeof(wchar_t));
  const bool done =
      SetFileInformationByHandle(h, kFileRenameInfoEx, info, static_cast<DWORD>(buffer.size())) != 0;
  const DWORD code = GetLastError();
  CloseHandle(h);
  SetLastError(code);
  return done;
}

}  // namespace

FileKind Env::kind_of(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.wstring().c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::kMissing;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::kFolder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return FileKind::kDevice;
  return FileKind::kRegular;
}

std::int64_t Env::modified_at(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.wstring().c_str(), GetFileExInfoStandard, &data)) return 0;
  // 100-nanosecond ticks; only equality over time matters to the callers.
  const std::int64_t ticks = (static_cast<std::int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                             data.ftLastWriteTime.dwLowDateTime;
  return ticks * 100;
}

void Env::pause(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Env::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Write-through: the call returns once the new name is on the disk, so a
  // crash leaves the old file or the new one under it.
  bool done = MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  const DWORD code = done ? ERROR_SUCCESS : GetLastError();
  if (!done && code == ERROR_ACCESS_DENIED) done = posix_rename(from, to);
  if (done) {
    OpenNames::of_this_process().renamed(from.native(), to.native());
    return;
  }
  throw IoError(utf8_name(to), os_error("не удалось записать файл на его место", code));
}

void Env::create_folder(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) throw IoError(utf8_name(path), cause(ec));
  if (kind_of(path) != FileKind::kFolder)
    throw IoError(utf8_name(path), system_fault_text(std::make_error_code(std::errc::not_a_directory)));
}

std::vector<std::filesystem::path> Env::list_folder(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename());
  if (ec) throw IoError(utf8_name(path), cause(ec));
  return names;
}

void Env::remove_folder(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  if (ec) throw IoError(utf8_name(path), cause(ec));
}

// Windows keeps no folder to sync: a rename is written through instead.
void Env::sync_folder(const std::filesystem::path&) {}

std::unique_ptr<File> WinEnv::open(const std::filesystem::path& path, OpenMode mode) {
  const DWORD access = mode == OpenMode::kReadOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const DWORD disposition = mode == OpenMode::kCreate ? CREATE_ALWAYS : OPEN_EXISTING;
  const std::string name = utf8_name(path);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    throw IoError(name, "это папка, а не файл");
  HANDLE h = CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (!is_sharing_fault(code)) throw IoError(name, os_error("не удалось открыть файл", code));
  }
  return std::make_unique<WinFile>(h, path.native(), name, access);
}

bool WinEnv::exists(const std::filesystem::path& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WinEnv::remove(const std::filesystem::path& path) {
  // As POSIX deletes (Windows 10 and later): the name goes at once, even while
  // another handle still has the file open; classic DeleteFileW leaves the
  // name in place until the last handle closes.
  HANDLE h = CreateFileW(path.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
  const DWORD flags = 0x1 | 0x2;  // delete, POSIX semantics
  const bool gone = SetFileInformationByHandle(h, kFileDispositionInfoEx, const_cast<DWORD*>(&flags), sizeof flags);
  CloseHandle(h);
  return gone || DeleteFileW(path.c_str()) != 0;
}

void WinEnv::copy(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!CopyFileW(from.c_str(), to.c_str(), FALSE))
    throw IoError(utf8_name(to), os_error("не удалось скопировать сюда файл " + utf8_name(from), GetLastError()));
}

LocalTime WinEnv::now() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  LocalTime t;
  t.year = st.wYear;
  t.month = st.wMonth;
  t.day = st.wDay;
  t.hour = st.wHour;
  t.minute = st.wMinute;
  t.second = st.wSecond;
  t.hundredths = st.wMilliseconds / 10;
  return t;
}

}  // namespace vorna::table
