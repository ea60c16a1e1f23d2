// The system's Open dialog (GetOpenFileNameW) for the files of the imports
// and the archives of a merge.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "ui/port.h"

namespace vorna::ui::win32 {

// One file, in the request's folder with its file proposed; nothing when the
// user cancels.
std::optional<std::filesystem::path> open_one_file(HWND owner, const FileRequest& request);

// Several files at once; none when the user cancels.
std::vector<std::filesystem::path> open_files(HWND owner, const FileRequest& request);

}  // namespace vorna::ui::win32
