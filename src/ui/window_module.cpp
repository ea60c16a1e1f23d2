/*
 * Finds the window module near the running program, loads it and lets its entry function make the
 * front end. The candidates are tried in order, and the reason each one failed is gathered for
 * why_not.
 */
#include "ui/window_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace vorna::ui {

namespace {

std::vector<std::filesystem::path> module_candidates() {
  std::error_code ec;
  // The link names the running executable, so the search does not depend on the current folder. If
  // it cannot be read, there are no candidates.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const std::filesystem::path folder = exe.parent_path();
  return {folder / VORNA_WINDOW_MODULE_NAME, (folder / VORNA_WINDOW_MODULE_DIR / VORNA_WINDOW_MODULE_NAME).lexically_normal()};
}

}  // namespace

std::unique_ptr<FrontEnd> open_window_module(int& argc, char** argv, std::string& why_not) {
  std::string tried;
  for (const std::filesystem::path& path : module_candidates()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      tried += (tried.empty() ? "" : ", ") + path.string() + " (нет файла)";
      continue;
    }
    // Never closed: the front end it returns runs code of the module.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // With RTLD_NOW an unresolved function fails here, with a message, and not at its first call.
    if (!module) {
      const char* error = dlerror();
      tried += (tried.empty() ? "" : ", ") + path.string() + " (" + (error ? error : "не загружается") + ")";
      continue;
    }
    auto entry = reinterpret_cast<WindowModuleEntry>(dlsym(module, kWindowModuleEntry));
    if (!entry) {
      tried += (tried.empty() ? "" : ", ") + path.string() + " (нет " + kWindowModuleEntry + ")";
      continue;
    }
    // The first entry found decides: even if it returns null, no further candidate is tried.
    return std::unique_ptr<FrontEnd>(entry(&argc, argv, &why_not));
  }
  why_not = "модуль окна не найден: " + (tried.empty() ? std::string("не известна папка программы") : tried);
  return nullptr;
}

}  // namespace vorna::ui
