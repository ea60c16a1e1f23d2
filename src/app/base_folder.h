// Which folder holds the knowledge base of this run.
//
// --base DIR, else $VORNA_BASE, else the current folder when it holds
// CONST.DIA, else the user's data folder ($XDG_DATA_HOME/vorna, by default
// ~/.local/share/vorna; on Windows %APPDATA%\VORNA), which the first run
// fills with the starter base.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vorna::app {

struct BaseFolder {
  std::filesystem::path folder;
  // The user's data folder holds no base yet: write the starter base first.
  bool write_starter = false;
};

struct BaseFolderChoice {
  std::optional<BaseFolder> base;
  std::string error;  // set when `base` is empty: names the folder and the fault
};

// `variable` reads an environment variable (nullptr when unset); `has_base`
// tells whether a folder holds CONST.DIA. Both are seams for the tests.
BaseFolderChoice choose_base_folder(const std::optional<std::filesystem::path>& from_command_line,
                                    const std::function<const char*(const char*)>& variable,
                                    const std::filesystem::path& current_folder,
                                    const std::function<bool(const std::filesystem::path&)>& has_base);

}  // namespace vorna::app
