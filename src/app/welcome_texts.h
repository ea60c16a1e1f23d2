// The fixed texts of start-up: the welcome text that opens the transcript
// pane (STRONAC) and the three texts of the "О программе" menu (ONAZN, OPROG,
// BLAG). All are window text (CP1251) with CR LF line breaks.
#pragma once

#include <string>
#include <string_view>

#include "app/personal_lines.h"

namespace vorna::app {

// Eight lines, each ended by CR LF; the first ends in "V" + version, the last
// is 84 equals signs.
std::string STRONAC(std::string_view version);

// The line put in the pane before the welcome text when the conversation
// starts again after an import.
std::string restart_notice();

struct AboutTexts {
  std::string ONAZN;  // purpose
  std::string OPROG;  // author: "VORNA " + version, then the author box lines
  std::string BLAG;   // acknowledgement
};
AboutTexts about_texts(std::string_view version, const PersonalLines& lines);

// A UTF-8 text with "\n" line breaks as window text with CR LF breaks.
std::string window_lines(std::string_view utf8);

}  // namespace vorna::app
