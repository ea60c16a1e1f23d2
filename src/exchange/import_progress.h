// The progress record of a text import: a small file beside the base that
// says which phrase file was being imported (its path, size and time of last
// change) and how many of its lines are in the base. A run that was killed
// keeps only its checkpoints (every 10,000 lines); the record lets the next
// import of the same, unchanged file go on from the last one instead of
// learning those lines a second time.
//
// The record is written (whole, in one rename) after each checkpoint and
// removed when the file has been read to its end. A record for another file,
// or for this one changed since, is not offered.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "table/env.h"

namespace vorna::exchange {

inline constexpr const char* kImportProgressFile = "TEXTIMP.PRG";

class ImportProgress {
 public:
  // `folder`: the base's; `source`: the phrase file, which must exist.
  ImportProgress(table::Env& env, const std::filesystem::path& folder, const std::filesystem::path& source);

  // The lines of the source the record says are in the base; 0 when there
  // is no record for this very file.
  long lines_done() const;
  // Records that the first `lines` lines are in the base. A record that
  // cannot be written (a full disk) is left as it was: the import goes on.
  void record(long lines);
  // The file was read to its end: no record is left.
  void finish();

 private:
  table::Env& env_;
  std::filesystem::path record_;
  std::string source_key_;  // path, size and time of last change, one a line
};

}  // namespace vorna::exchange
