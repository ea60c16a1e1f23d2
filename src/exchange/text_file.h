// Reading FRAZ.TXT, the phrase file of the text import: one phrase per line,
// each line ended by CR, LF or CR LF, or by the end of the file.
//
// The file is looked at whole before anything is learned from it (survey), so
// a file that is not text is refused without a trace in the base; then it is
// read line by line in fixed-size chunks (for_each_line), so neither a huge
// file nor one enormous line is ever held in memory.
//
// What the file may hold: window text (CP1251), or UTF-8 when it is valid
// UTF-8 with at least one non-ASCII character or starts with the UTF-8 byte
// order mark (then every line is converted to CP1251). Text ends at a zero
// byte or a DOS end-of-file byte (0x1A) when only such bytes follow; any other
// control byte than TAB, LF, VT, FF and CR makes the file binary.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/table/env.h"

namespace vorna::exchange {

// Lines longer than this (window characters, after conversion) are not
// learned: no phrase of a conversation comes near it, and the word array of
// one analysis could not hold it.
inline constexpr std::size_t kLongestLine = 1000;

struct TextSurvey {
  std::uint64_t text_start = 0;  // 3 after a UTF-8 byte order mark, else 0
  std::uint64_t text_end = 0;  // where the text ends (a zero or 0x1A byte, or the file size)
  long lines = 0;              // lines with at least one character
  bool utf8 = false;           // lines are UTF-8, to be converted
  bool blank_only = true;      // nothing but blanks and line ends
  // Set when the file is binary: what was found, and where (window text).
  std::optional<std::string> binary_fault;
};

// Reads the whole file once. Throws table::IoError when it cannot be read.
TextSurvey survey_text_file(table::File& file);

// Calls `line` for every line with at least one character, in file order, as
// window text (CP1251) without its line end; `too_long` is set, and the text
// empty, for a line longer than kLongestLine. Throws table::IoError.
void for_each_line(table::File& file, const TextSurvey& survey,
                   const std::function<void(std::string_view text, bool too_long)>& line);

}  // namespace vorna::exchange
