/*
 * Sorts out what already stands at the path before trying to create anything, and turns an IoError
 * from the creation into a FolderNotMade message for the user.
 */
#include "base/folder_making.h"

#include "table/system_fault.h"
#include "table/table_file.h"

namespace vorna {

namespace fs = std::filesystem;

std::string file_system_fault(const std::error_code& ec) { return table::system_fault_text(ec); }

void make_base_folder(table::Env& env, const fs::path& folder) {
  // Looked up first so that an existing file gets its own advice instead of the general creation
  // failure text.
  const table::FileKind kind = env.kind_of(folder);
  if (kind != table::FileKind::kMissing) {
    if (kind == table::FileKind::kFolder) return;
    throw FolderNotMade(folder.string() + " — это файл, а не папка. Базу знаний можно записать только в папку: "
                                          "укажите папку (её создаст VORNA) или другое имя.");
  }
  try {
    env.create_folder(folder);
  } catch (const table::IoError& e) {
    throw FolderNotMade("Папку " + folder.string() + " создать нельзя: " + table::io_fault(e) +
                        ". Укажите другую папку для базы знаний.");
  }
}

}  // namespace vorna
