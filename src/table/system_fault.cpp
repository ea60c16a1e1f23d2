/*
 * Turns an error code into a short Russian phrase by scanning a fixed table of portable
 * conditions, with a separate check for the disk quota where the platform defines it and the bare
 * number as the last resort.
 */
#include "table/system_fault.h"

#include <cerrno>

namespace vorna::table {

std::string system_fault_text(const std::error_code& ec) {
  using std::errc;
  struct Known {
    errc code;
    const char* text;
  };
  // Several codes may share one text when the user would see the same cause, as with the two
  // permission errors. A new cause needs only a new row here, provided std::errc has a name for
  // it; the quota error has none, which is why it is tested by its raw value below.
  static const Known known[] = {
      {errc::permission_denied, "нет прав доступа"},
      {errc::operation_not_permitted, "нет прав доступа"},
      {errc::read_only_file_system, "диск доступен только для чтения"},
      {errc::no_space_on_device, "на диске нет места"},
      {errc::not_a_directory, "часть пути — файл, а не папка"},
      {errc::no_such_file_or_directory, "такого файла или папки нет"},
      {errc::filename_too_long, "слишком длинное имя"},
      {errc::file_exists, "на этом месте уже есть файл"},
      {errc::is_a_directory, "это папка, а не файл"},
      {errc::directory_not_empty, "папка не пуста"},
      {errc::io_error, "диск не читается или не пишется (он неисправен или отключён)"},
      {errc::too_many_files_open, "открыто слишком много файлов"},
      {errc::too_many_files_open_in_system, "открыто слишком много файлов"},
      {errc::device_or_resource_busy, "файл занят другой программой"},
      {errc::text_file_busy, "файл занят другой программой"},
      {errc::no_lock_available, "файл заблокирован другой программой"},
      {errc::file_too_large, "файл слишком велик"},
      {errc::cross_device_link, "файл нельзя перенести на другой диск"},
      {errc::no_such_device, "устройство недоступно"},
      {errc::no_such_device_or_address, "устройство недоступно"},
      {errc::not_enough_memory, "не хватает памяти"},
  };
#ifdef EDQUOT
  // Over the user's disk quota: to the user, no room like a full disk.
  if (ec.value() == EDQUOT && ec.category() == std::generic_category()) return "на диске нет места";
#endif
  // The comparison asks the code's category whether it is equivalent to the portable condition, so
  // it is more than an equality test of two numbers.
  for (const Known& k : known)
    if (ec == k.code) return k.text;
  // Reached by any code that matched no row, including a zero code, which gives "системная ошибка
  // 0".
  return "системная ошибка " + std::to_string(ec.value());
}

}  // namespace vorna::table
