// A path from UTF-8 text (the command line, the environment, messages). A
// plain std::string would be read in the system's narrow code page, which on
// Windows is not UTF-8; through char8_t the text is UTF-8 everywhere.
#pragma once

#include <filesystem>
#include <string_view>

namespace vorna::app {

inline std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace vorna::app
