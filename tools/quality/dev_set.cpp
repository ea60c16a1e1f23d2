/*
 * Builds conversations in one pass over the numbered lines of a phrase file. A header opens a
 * conversation, a blank line closes it, and a phrase joins the last one while it is open.
 * Conversations left without phrases are dropped before the rest get their names.
 */
#include "quality/dev_set.h"

#include <algorithm>

#include "text/codepage.h"

namespace vorna::quality {

std::vector<DevConversation> parse_dev_set(std::string_view all, const std::string& file_name) {
  static constexpr std::string_view kHeader = "# conversation";
  std::vector<DevConversation> set;
  bool open = false;  // the last conversation still takes phrases
  for (const auto& [number, line] : text::numbered_lines(all)) {
    const std::string where = file_name + ":" + std::to_string(number) + ": ";

    if (text::begins_with(line, kHeader)) {
      set.push_back({std::string(text::trim(line.substr(kHeader.size()))), {}});
      open = true;
    } else if (text::trim(line).empty()) {
      open = false;
    } else if (!text::begins_with(line, "#")) {
      const std::string_view phrase = text::trim(line);
      const std::string window = text::utf8_to_cp1251(phrase);
      // The conversion shows a lost character as a surplus "?": a phrase with one real question
      // mark and one letter outside the code page counts 2 against 1.
      if (std::count(window.begin(), window.end(), '?') != std::count(phrase.begin(), phrase.end(), '?'))
        throw std::runtime_error(where + "a character that the window's code page cannot hold");
      if (std::any_of(window.begin(), window.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x20; }))
        throw std::runtime_error(where + "a control character in the phrase");
      // A phrase after a blank line needs no header; it starts an unnamed conversation of its own.
      if (!open) {
        set.push_back({"", {}});
        open = true;
      }
      set.back().phrases.push_back({window, number});
    }
  }
  std::erase_if(set, [](const DevConversation& c) { return c.phrases.empty(); });
  if (set.empty()) throw std::runtime_error(file_name + ": no phrase in the development set");
  // Numbered after the erase, so an empty conversation uses up no number.
  for (std::size_t i = 0; i < set.size(); ++i)
    if (set[i].name.empty()) set[i].name = "#" + std::to_string(i + 1);
  return set;
}

}  // namespace vorna::quality
