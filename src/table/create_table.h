// Writing a new, empty dBASE III table.
#pragma once

#include <filesystem>
#include <vector>

#include "table/env.h"
#include "table/table_types.h"

namespace vorna::table {

// Writes an empty table with these fields at `path`, replacing an existing
// file, dated today. Fields: names of 1-10 of A-Z 0-9 _, distinct; type C or
// N; width 1..255; decimals only on N fields. Throws TableError naming the
// file for bad fields, for a file that another copy has open, and for I/O
// failures.
void create_table(Env& env, const std::filesystem::path& path, const std::vector<FieldInfo>& fields);

}  // namespace vorna::table
