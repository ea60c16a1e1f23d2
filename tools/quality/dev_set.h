// The development set of the conversation-quality measurement: user phrases
// grouped as conversations.
//
// File format: UTF-8, one phrase a line. A line "# conversation <name>"
// begins a conversation; a blank line ends one; other lines that begin with
// "#" are comments. A conversation without a name is named by its number.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::quality {

struct DevPhrase {
  std::string text;  // window text (CP1251), as a person would type it
  int line = 0;
};

struct DevConversation {
  std::string name;  // UTF-8
  std::vector<DevPhrase> phrases;
};

// Throws std::runtime_error "<file>:<line>: <fault>" for a phrase that the
// window's code page cannot hold or that holds a control character, and for
// a set without any phrase.
std::vector<DevConversation> parse_dev_set(std::string_view utf8, const std::string& file_name);

}  // namespace vorna::quality
