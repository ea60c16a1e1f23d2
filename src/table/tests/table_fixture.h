// Shared helpers of the table-layer tests: a temporary folder, a workspace
// on it, and small tables built by the tests themselves.
#pragma once

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "table/create_table.h"
#include "table/index_checker.h"
#include "table/lock_layout.h"
#include "table/posix_env.h"
#include "table/tests/temp_folder.h"
#include "table/workspace.h"

namespace vorna::table::testing {

using Bytes = std::vector<unsigned char>;

inline Bytes file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of a folder by name, byte for byte: a test compares two of these
// to show that nothing was written, added or removed.
inline std::map<std::string, Bytes> folder_bytes(const std::filesystem::path& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    files[e.path().filename().string()] = file_bytes(e.path());
  return files;
}

inline void write_bytes(const std::filesystem::path& p, const Bytes& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian fields of file bytes, as the headers store them.
inline unsigned get16(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }
inline unsigned get32(const Bytes& b, std::size_t at) { return get16(b, at) | get16(b, at + 2) << 16; }
inline void le16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
inline void le32(Bytes& b, std::size_t at, unsigned v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A key field WORD (C, width `key_width`) and a number N (N 6).
inline std::vector<FieldInfo> word_fields(unsigned key_width = 5) {
  return {{"WORD", 'C', key_width, 0}, {"N", 'N', 6, 0}};
}

// Appends one record per word, N = its record number.
inline void add_words(Workspace& ws, const std::vector<std::string>& words) {
  for (const auto& w : words) {
    ASSERT_TRUE(ws.append_blank());
    ws.put("WORD", w);
    ws.put("N", static_cast<Number>(ws.recno()));
  }
  ws.unlock();
}

// A table WORDS.DIA in `folder` holding `words`, opened in the current area.
inline void open_words(Workspace& ws, const std::vector<std::string>& words, unsigned key_width = 5) {
  create_table(ws.env(), ws.path_of("WORDS.DIA"), word_fields(key_width));
  ws.open_table("WORDS.DIA");
  add_words(ws, words);
}

// Whether some copy holds the index byte of `index`, asked of the system
// without taking it.
inline bool index_byte_held(const std::filesystem::path& index) {
#ifdef _WIN32
  // Windows cannot ask; a lock taken and at once let go tells the same.
  HANDLE h = CreateFileW(index.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + index.string());
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(lock_layout::kIndexByte);
  const bool free = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &o);
  if (free) UnlockFileEx(h, 0, 1, 0, &o);
  CloseHandle(h);
  return !free;
#else
  const int fd = ::open(index.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + index.string());
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = static_cast<off_t>(lock_layout::kIndexByte);
  probe.l_len = 1;
  const int r = ::fcntl(fd, F_OFD_GETLK, &probe);
  ::close(fd);
  if (r != 0) throw std::runtime_error("cannot ask for the locks of " + index.string());
  return probe.l_type != F_UNLCK;
#endif
}

inline std::vector<std::string> check(Workspace& ws, const std::string& index, const std::string& table,
                                      const KeyFunctions& fns = {}) {
  return check_index(ws.env(), ws.path_of(index), ws.path_of(table), fns);
}

}  // namespace vorna::table::testing
