#include "base/folder_making.h"

#include <cerrno>

namespace vorna {

namespace fs = std::filesystem;

std::string file_system_fault(const std::error_code& ec) {
  if (ec.category() == std::generic_category() || ec.category() == std::system_category()) {
    switch (ec.value()) {
      case EACCES:
      case EPERM: return "нет прав на запись";
      case EROFS: return "диск доступен только для чтения";
#ifdef EDQUOT
      case EDQUOT:
#endif
      case ENOSPC: return "на диске нет места";
      case ENOTDIR: return "часть пути — файл, а не папка";
      case ENOENT: return "такой папки нет";
      case ENAMETOOLONG: return "слишком длинное имя";
      case EEXIST: return "на этом месте уже есть файл";
      default: break;
    }
  }
  return "системная ошибка " + std::to_string(ec.value());
}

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
