#include "app/base_folder.h"

namespace vorna::app {

namespace {

BaseFolderChoice named_folder(const std::filesystem::path& folder, const std::string& source,
                              const std::function<bool(const std::filesystem::path&)>& has_base) {
  if (has_base(folder)) return {BaseFolder{folder, false}, {}};
  return {std::nullopt, "no knowledge base in " + folder.string() + " (given by " + source +
                            "): CONST.DIA is missing; write one with: vorna --new-base " +
                            folder.string()};
}

}  // namespace

BaseFolderChoice choose_base_folder(const std::optional<std::filesystem::path>& from_command_line,
                                    const std::function<const char*(const char*)>& variable,
                                    const std::filesystem::path& current_folder,
                                    const std::function<bool(const std::filesystem::path&)>& has_base) {
  if (from_command_line) return named_folder(*from_command_line, "--base", has_base);
  if (const char* v = variable("VORNA_BASE"); v && *v) return named_folder(v, "$VORNA_BASE", has_base);
  if (has_base(current_folder)) return {BaseFolder{current_folder, false}, {}};

  // The XDG rules: a relative XDG_DATA_HOME is invalid and ignored.
  std::filesystem::path data;
  if (const char* xdg = variable("XDG_DATA_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
    data = xdg;
  } else if (const char* home = variable("HOME"); home && *home) {
    data = std::filesystem::path(home) / ".local" / "share";
  } else {
    return {std::nullopt,
            "no knowledge base found and no data folder to put one in: neither $XDG_DATA_HOME nor "
            "$HOME is set; give a folder with --base DIR"};
  }
  const std::filesystem::path folder = data / "vorna";
  return {BaseFolder{folder, !has_base(folder)}, {}};
}

}  // namespace vorna::app
