// Creating a new, empty knowledge base: every table with the widths of
// schema.h, the CONST record with its documented defaults, empty SENT, every
// index built. Refuses a folder that already holds CONST.DIA (or any other
// table of a base, or SENT: it would be overwritten), throwing TableError
// naming the file. Creates the folder when missing (FolderNotMade, from
// folder_making.h, when it cannot). On failure removes what it
// wrote, so the call can be repeated.
#pragma once

#include <filesystem>

#include "table/env.h"

namespace vorna {

void create_empty_base(table::Env& env, const std::filesystem::path& folder);

}  // namespace vorna
