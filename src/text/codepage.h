// Code pages of the program: CP866 (storage and analysis), CP1251 (window
// text inside the core) and UTF-8 (the front ends' edge and our sources).
//
// CP866 <-> CP1251 map only the 32 Russian capitals and 32 small letters;
// every other byte passes unchanged (Ё/ё included), as the stored bases expect.
// CP1251 -> UTF-8 is lossless; UTF-8 -> CP1251 turns what CP1251 cannot hold
// into "?".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorna::text {

std::string cp866_to_cp1251(std::string_view s);
std::string cp1251_to_cp866(std::string_view s);
std::string cp1251_to_utf8(std::string_view s);
std::string utf8_to_cp1251(std::string_view s);
// For text that is to be learned: what CP1251 cannot hold (emoji, other
// scripts, malformed sequences) is left out instead of becoming "?", which
// would be stored as if the user had typed it.
std::string utf8_to_cp1251_holdable(std::string_view s);
// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool is_utf8(std::string_view s);
// Whether a CP866 text holds a letter (Latin or Russian, Ё included).
bool cp866_has_letter(std::string_view s);
// CP866 <-> UTF-8 go through the CP1251 letter table, so a stored byte reads
// here as the window would show it, with one exception: Ё/ё are CP866 0xF0/0xF1
// in both directions (through CP1251 they would land on 'р' and 'и'). The
// window program never stores those bytes itself (CONVRB makes Ё an Е);
// they come only from text written in true CP866. CP1251 non-letters at
// 0x80-0xAF share their bytes with CP866 letters, so, as in the window path,
// they do not survive a round trip through storage.
std::string cp866_to_utf8(std::string_view s);
std::string utf8_to_cp866(std::string_view s);

// Literals written in UTF-8 in the sources, as the bytes the core compares.
// Not for hot loops: convert once and keep the result.
inline std::string operator""_866(const char* s, std::size_t n) { return utf8_to_cp866({s, n}); }
inline std::string operator""_1251(const char* s, std::size_t n) { return utf8_to_cp1251({s, n}); }

// Text tests of the program: "begins with" (a shorter text never begins with a
// longer constant; every text begins with "") and trimming of blanks.
inline bool begins_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}
inline bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
// Blanks here are space, tab, CR and LF.
std::string_view trim(std::string_view s);
std::string_view trim_left(std::string_view s);
std::string_view trim_right_spaces(std::string_view s);  // spaces only, like field values

// The lines of a text file, numbered from 1, each without its LF and a CR
// before it; text after the last LF is a line, an empty end is none.
struct NumberedLine {
  int number = 0;
  std::string_view text;
};
std::vector<NumberedLine> numbered_lines(std::string_view all);

}  // namespace vorna::text
