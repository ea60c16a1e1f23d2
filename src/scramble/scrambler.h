// The reversible scrambling of sentence bodies (KODER) and of word B of every
// triad (KODERTR). Pure functions of bytes; no table access here.
#pragma once

#include <string>
#include <string_view>

namespace vorna::scramble {

enum class Direction { ZAKOD, DEKOD };

// Tail shift: added to the 0-3 trailing characters when scrambling. Chosen so
// that no byte a stored sentence can hold (printable ASCII, CP866 letters,
// blank) maps to 0, which would cut the body when it is read back.
inline constexpr unsigned char kTailShift = 0x2B;

void OBMEN(char& SYM1, char& SYM2);
char KODSYM(char SYM, Direction d);
std::string KODER1(std::string_view PPSENT, Direction d);
// ZAKOD: CP866 text -> scrambled bytes. DEKOD: scrambled bytes -> plain text
// converted to CP1251 for the window.
std::string KODER(std::string_view PSENT, Direction d);
// The plain (or scrambled: it is its own inverse) form of a WORDB field value,
// blank-padded to `width`.
std::string KODERTR(std::string_view wordb, std::size_t width);

}  // namespace vorna::scramble
