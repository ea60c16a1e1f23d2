// Reading FRAZ.TXT, the phrase file of the text import: one phrase per line,
// each line ended by CR, LF or CR LF, or by the end of the file.
//
// The file is looked at whole before anything is learned from it (survey), so
// a file that is not text is refused without a trace in the base; then it is
// read line by line in fixed-size chunks (for_each_line), so neither a huge
// file nor one enormous line is ever held in memory.
//
// What the file may hold: UTF-8, window text (CP1251) or DOS text (CP866),
// even mixed; every line is handed over as CP1251. A file that starts with
// the UTF-8 byte order mark is UTF-8 throughout; otherwise each line's
// encoding is decided on its own (line_encoding.h), and a line that fits
// none is a bad line, never stored garbled. Characters CP1251 cannot hold
// (emoji, other scripts) are left out of a line, never turned into "?".
// Text ends at a zero byte or a DOS end-of-file byte (0x1A) when only such
// bytes follow; any other control byte than TAB, LF, VT, FF and CR makes the
// file binary.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "exchange/line_encoding.h"
#include "table/env.h"

namespace vorna::exchange {

// Lines longer than this (window characters, after conversion) are not
// learned: no phrase of a conversation comes near it, and the word array of
// one analysis could not hold it.
inline constexpr std::size_t kLongestLine = 1000;

struct TextSurvey {
  std::uint64_t text_start = 0;  // 3 after a UTF-8 byte order mark, else 0
  std::uint64_t text_end = 0;  // where the text ends (a zero or 0x1A byte, or the file size)
  long lines = 0;              // lines with at least one character
  bool utf8_file = false;      // the file starts with the UTF-8 byte order mark
  CodePage single_byte = CodePage::kCp1251;  // how lines that are not UTF-8 are read
  bool blank_only = true;      // nothing but blanks and line ends
  // Set when the file is binary: what was found, and where (window text).
  std::optional<std::string> binary_fault;
};

// Reads the whole file once. Throws table::IoError when it cannot be read.
TextSurvey survey_text_file(table::File& file);

// Why a line is not handed over as text.
enum class LineFault {
  kNone,
  kTooLong,      // longer than kLongestLine
  kUndecodable,  // a line that is neither UTF-8 nor Russian text in the file's code page
};

// Calls `line` for every line with at least one character, in file order, as
// window text (CP1251) without its line end; for a line at fault the text is
// empty and `fault` says why. Throws table::IoError.
void for_each_line(table::File& file, const TextSurvey& survey,
                   const std::function<void(std::string_view text, LineFault fault)>& line);

}  // namespace vorna::exchange
