// Byte-range lock positions shared by every copy that uses a folder. They lie
// far beyond any real data so that locks never cover bytes anyone reads.
//
// | lock                      | file  | first byte          | length |
// |---------------------------|-------|---------------------|--------|
// | record n                  | table | 1,000,000,000 + n   | 1      |
// | append and header rewrite | table | 1,000,000,000       | 1      |
// | index in use              | index | 1,000,000,000       | 1      |
// | share mode (held open)    | both  | 2,147,483,647       | 1      |
//
// The share-mode byte emulates the Windows share modes: a read lock for a
// shared open, a write lock for an exclusive one, held until the file closes.
// Beside it the whole file is locked with flock() of the same kind, as the
// xBase runtimes that keep share modes that way do (File::lock_whole_file):
// neither kind of lock alone keeps the other kind of runtime out.
#pragma once

#include <cstdint>

namespace vorna::table::lock_layout {

inline constexpr std::uint64_t kLockBase = 1'000'000'000;
inline constexpr std::uint64_t kAppendByte = kLockBase;
inline constexpr std::uint64_t kIndexByte = kLockBase;
inline constexpr std::uint64_t kShareModeByte = 0x7FFFFFFF;

inline constexpr std::uint64_t record_byte(std::uint32_t recno) { return kLockBase + recno; }

}  // namespace vorna::table::lock_layout
