// What start-up checks before it writes anything to a base (and before it
// erases or rebuilds an index): a refused start must leave every file as it
// was. The findings are those `vorna --check` gives for the same faults, and
// `vorna --repair` mends each of them.
//
//  - check_table_headers: every table of the base that is there, farewells
//    included, opens (its header reads, its count fits the file); otherwise
//    the first use, perhaps at the goodbye after a whole conversation, fails.
//  - check_learning_ground: over the open base, what store_check.h checks,
//    the links of the reference chains (a link to a record REFC lacks or into
//    another chain would have the next reference written into a stranger's
//    list) and references to sentences beyond the last one (the next sentence
//    learned would inherit them).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/store_check.h"
#include "table/env.h"
#include "table/workspace.h"

namespace vorna {

// Opens each table in a workspace of its own, for reading, and closes it
// again. A table another copy holds exclusively is not judged here.
std::vector<Finding> check_table_headers(table::Env& env, const std::filesystem::path& folder);

// `sent_size`: the size of SENT in bytes. In shared mode a chain fault is
// confirmed by a second walk, so that another copy's append caught between
// its record and its link is not taken for damage.
std::vector<Finding> check_learning_ground(table::Workspace& ws, long long sent_size);

// References in REF and REFC to sentences beyond NSENT's last, one finding
// a table, naming the first records that hold them. Reads only.
std::vector<Finding> stray_reference_findings(table::Workspace& ws);

// A table layer's refusal of a table as the user reads it (CP1251): the
// layer's own words for a damaged file, the reason it did not open otherwise.
std::string table_fault_text(const table::TableError& error);

}  // namespace vorna
