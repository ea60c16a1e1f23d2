#include "base/folder_making.h"

#include "table/system_fault.h"

namespace vorna {

namespace fs = std::filesystem;

std::string file_system_fault(const std::error_code& ec) { return table::system_fault_text(ec); }

void make_base_folder(const fs::path& folder) {
  std::error_code ec;
  if (fs::exists(folder, ec)) {
    if (fs::is_directory(folder, ec)) return;
    throw FolderNotMade(folder.string() + " — это файл, а не папка. Базу знаний можно записать только в папку: "
                                          "укажите папку (её создаст VORNA) или другое имя.");
  }
  ec.clear();
  fs::create_directories(folder, ec);
  if (ec)
    throw FolderNotMade("Папку " + folder.string() + " создать нельзя: " + file_system_fault(ec) +
                        ". Укажите другую папку для базы знаний.");
}

}  // namespace vorna
