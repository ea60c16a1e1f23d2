// `vorna --merge`: the maintainer's merge of other copies' exports on the
// command line. With archives: reads and sorts their sentences and prints a
// table of counts per archive; then `--review FILE` writes the new ones to
// FILE for editing, or `--accept-all` learns them all. `--accept FILE` learns
// the lines a review file kept. Questions the base would ask (another copy
// holding a lock too long) are answered No: the command gives up rather
// than wait on a person who is not there.
#pragma once

#include <filesystem>
#include <ostream>

#include "app/command_line.h"
#include "table/env.h"

namespace vorna::app {

// The review file's comment lines begin with this; a sentence that itself
// begins with it is written after a blank.
inline constexpr char kReviewComment = '#';

// Returns the exit status: 0 when every archive was read (and, for an
// accept, the whole list was learned), 1 otherwise. The table and the
// summary go to `out`, errors to `err`, progress to `err` when
// `show_progress` (a terminal).
int run_merge(table::Env& env, const std::filesystem::path& folder, const CommandLine& line, std::ostream& out,
              std::ostream& err, bool show_progress);

}  // namespace vorna::app
