// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes. The one temporary folder of every test and
// benchmark, whatever layer it exercises.
#pragma once

#include <stdlib.h>

#include <filesystem>
#ifdef _WIN32
#include <random>
#endif
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace vorna::table::testing {

class TempFolder {
 public:
  TempFolder() {
    const std::filesystem::path root = std::filesystem::temp_directory_path();
#ifdef _WIN32
    // No mkdtemp here: a random name, taken by whoever creates it first.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      std::filesystem::path candidate = root / ("vorna-test-" + std::to_string(random()));
      std::error_code ec;
      if (std::filesystem::create_directory(candidate, ec)) path_ = candidate;
    }
    if (path_.empty()) throw std::runtime_error("cannot make a temporary folder in " + root.string());
#else
    std::string pattern = (root / "vorna-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder in " + root.string());
    path_ = pattern;
#endif
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace vorna::table::testing
