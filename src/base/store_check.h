// The soundness of the sentence store and of the tables' record counts:
// what start-up checks before the first write, and what the base check
// (`vorna --check`) and the repair build on.
//
// A table whose header counts fewer records than its file holds would have
// those records written over by the next append; a SENT shorter than the
// bodies NSENT points into, or an end offset out of order, would have the
// next body written over a stored one or past a hole. Such a base is damaged:
// the findings say which file and what, and nothing is written to it.
//
// Findings are CP1251 (window text), one fault each.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "table/workspace.h"

namespace vorna {

struct Finding {
  std::string file;   // the file's name in the base folder, "NSENT.DIA"
  std::string fault;  // CP1251
};

// The tables whose counts are checked, in the order OPENALL opens them.
const std::vector<std::string>& counted_tables();

// One record beyond a table's header count is what a copy stopped between
// writing a record and its count leaves (a crash, a kill): the record is
// whole; its keys, added at the record's commit, may be missing (an
// exclusive start-up's index check then has the index rebuilt). For every table open in `ws`
// with exactly one such record, the count is rewritten to take it in. A
// last NSENT record whose NPOZ was never written (killed between appending
// it and storing its body) becomes an empty body marked deleted. Returns the
// names of the tables settled.
std::vector<std::string> settle_interrupted_appends(table::Workspace& ws);

// Checks, over the tables of counted_tables() open in `ws` (others are
// skipped): each header count against the records its file holds; CONST
// holds its settings record (the first; others are never read); NSENT's end offsets NPOZ never go down and none
// lies beyond the end of SENT (`sent_size`, the file's size in bytes).
// Reads only; restores the current area. Empty when sound.
std::vector<Finding> check_counts_and_store(table::Workspace& ws, long long sent_size);

// The text a user is shown for a damaged base (UTF-8): every finding on its
// own line, and how to mend it.
std::string damaged_base_text(const std::vector<Finding>& findings);

// Thrown by start-up when the base is damaged; nothing was written to it.
class DamagedBase : public std::runtime_error {
 public:
  explicit DamagedBase(std::vector<Finding> findings)
      : std::runtime_error(damaged_base_text(findings)), findings_(std::move(findings)) {}
  const std::vector<Finding>& findings() const { return findings_; }

 private:
  std::vector<Finding> findings_;
};

}  // namespace vorna
