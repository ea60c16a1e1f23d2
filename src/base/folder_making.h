// Making the folder a new base is written into, with a message its user can
// act on: Russian, naming the folder the user gave (never a hidden folder of
// the program's own) and what stands in the way.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "table/env.h"

namespace vorna {

// The folder cannot be made or written into. what(): the whole message, UTF-8.
class FolderNotMade : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Makes `folder` and the folders above it that are missing, through `env`;
// nothing when it is there. Throws FolderNotMade when it cannot be made or is
// not a folder.
void make_base_folder(table::Env& env, const std::filesystem::path& folder);

// What stands in the way of a file-system step, in Russian words: no right to
// write, a read-only disk, no room left, a file where a folder should be...
std::string file_system_fault(const std::error_code& ec);

}  // namespace vorna
