// ZIP archives in memory, made and read with libzip: the export's archive is
// built here and handed back as bytes, so the caller writes it through the
// Env seam (tests can make that write fail) and no shell or external archiver
// is ever involved.
#pragma once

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

}  // namespace vorna::exchange
