// What the operating system refused, in words a user can act on: Russian,
// one cause each (no right, a read-only or full disk, a missing file, a file
// where a folder should be...). The texts of IoError, and through it of every
// TableError on a failed open, read, write or lock, end with one of these.
#pragma once

#include <string>
#include <system_error>

namespace vorna::table {

// `ec` holds an errno value (generic_category) or the system's own code
// (system_category), compared through std::errc so that both read alike.
// Codes without a Russian text are shown by number.
std::string system_fault_text(const std::error_code& ec);

}  // namespace vorna::table
