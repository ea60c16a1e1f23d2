/*
 * Tries the possible places for the knowledge base in a fixed order and returns the first that
 * applies. A folder named by option or variable is final: if it holds no base, the result is an
 * error, not a move to the next place. Only the user's data folder may come back without a base,
 * marked for the starter to be written. Nothing is created here.
 */
#include "app/base_folder.h"

#include "app/utf8_path.h"

namespace vorna::app {

namespace {

// `source` is the option or variable that gave the folder, quoted in the message so that the user
// knows which one to correct.
BaseFolderChoice named_folder(const std::filesystem::path& folder, const std::string& source,
                              const std::function<bool(const std::filesystem::path&)>& has_base) {
  if (has_base(folder)) return {BaseFolder{folder, false}, {}};
  std::error_code ec;
  // The error_code overloads keep a file system failure from throwing; a path that does not exist
  // gets the second message.
  if (std::filesystem::exists(folder, ec) && !std::filesystem::is_directory(folder, ec))
    return {std::nullopt, folder.string() + " (из " + source + ") — не папка; укажите папку с базой знаний"};
  return {std::nullopt, "в папке " + folder.string() + " (из " + source +
                            ") нет базы знаний: нет файла CONST.DIA; новую базу записывает: vorna --new-base " +
                            folder.string()};
}

}  // namespace

BaseFolderChoice choose_base_folder(const std::optional<std::filesystem::path>& from_command_line,
                                    const std::function<const char*(const char*)>& variable,
                                    const std::filesystem::path& current_folder,
                                    const std::function<bool(const std::filesystem::path&)>& has_base) {
  if (from_command_line) return named_folder(*from_command_line, "--base", has_base);
  // An empty variable counts as unset.
  if (const char* v = variable("VORNA_BASE"); v && *v) return named_folder(utf8_path(v), "$VORNA_BASE", has_base);
  if (has_base(current_folder)) return {BaseFolder{current_folder, false}, {}};

#ifdef _WIN32
  // Windows keeps each user's program data in the roaming application folder.
  if (const char* appdata = variable("APPDATA"); appdata && *appdata && utf8_path(appdata).is_absolute()) {
    const std::filesystem::path folder = utf8_path(appdata) / "VORNA";
    return {BaseFolder{folder, !has_base(folder)}, {}};
  }
  return {std::nullopt, "база знаний не найдена, и положить её некуда: не задан %APPDATA%; укажите папку: --base ПАПКА"};
#else

  // The XDG rules: a relative XDG_DATA_HOME is invalid and ignored.
  std::filesystem::path data;
  if (const char* xdg = variable("XDG_DATA_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
    data = xdg;
  } else if (const char* home = variable("HOME"); home && *home) {
    data = std::filesystem::path(home) / ".local" / "share";
  } else {
    return {std::nullopt,
            "база знаний не найдена, и положить её некуда: не заданы ни $XDG_DATA_HOME, ни $HOME; "
            "укажите папку: --base ПАПКА"};
  }
  // The starter is requested only while has_base finds nothing there, so later runs open the
  // existing base.
  const std::filesystem::path folder = data / "vorna";
  return {BaseFolder{folder, !has_base(folder)}, {}};
#endif
}

}  // namespace vorna::app
