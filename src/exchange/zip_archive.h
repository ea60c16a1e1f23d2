// ZIP archives in memory, made and read with libzip: the export's archive is
// built here and handed back as bytes, so the caller writes it through the
// Env seam (tests can make that write fail) and no shell or external archiver
// is ever involved.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::exchange {

struct ArchiveMember {
  std::string name;   // stored name, ASCII ("SENTNEW", "NSENTNEW.DIA")
  std::string bytes;  // content, unchanged
  int compression = 0;  // libzip method of a member read back (8 = deflate)
};

// A ZIP archive that cannot be made or read; the text names the fault.
class ArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The bytes of a ZIP archive holding exactly `members`, in that order, each
// deflated at the highest level. Throws ArchiveError.
std::string build_zip(const std::vector<ArchiveMember>& members);

// Every member of the archive in `bytes`, in stored order. Throws ArchiveError
// for bytes that are not a readable ZIP archive.
std::vector<ArchiveMember> read_zip(std::string_view bytes);

// What an archive from outside may hold before it is unpacked in memory.
struct ArchiveLimits {
  std::uint64_t total_size = std::uint64_t{64} << 20;  // all members, unpacked
  // A member larger than `ratio_floor` unpacked may be at most `max_ratio`
  // times its packed size: more is the mark of a decompression bomb, not of
  // sentences or their table.
  std::uint64_t ratio_floor = std::uint64_t{1} << 20;
  std::uint64_t max_ratio = 200;
};

// The members of an archive that came from outside (another copy's export),
// which must hold exactly the files named in `names` (letter case aside), each
// once, and nothing else. Every member is checked before any is unpacked, and
// unpacked in memory only. Throws ArchiveError, its text (UTF-8, Russian) naming
// the fault: a damaged archive, a member not asked for or missing, a name with
// "..", an absolute name or a folder, a link, an encrypted member, a size
// beyond the limits, a bomb's compression ratio, a stated size that differs
// from the data.
std::vector<ArchiveMember> read_exchange_zip(std::string_view bytes, const std::vector<std::string>& names,
                                             const ArchiveLimits& limits = {});

}  // namespace vorna::exchange
