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
// Only 0xD5 maps to 0 under this value: a CP866 box-drawing character that the
// window's CP1251 -> CP866 letter table never produces (CP1251 0xD5 is the
// letter Х, stored as 0x95). Bases scrambled by other copies depend on this
// value: never change it.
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

// Whether the scrambled form of `plain` is free of the zero byte, that is
// whether it reads back whole from SENT. The tail shift keeps every text
// character safe; the block exchange does not: a control byte 0x01-0x0F (a
// tab, say) paired with a character whose low half is 0 (blank, "0", "@",
// "P", А, Р, а, р) yields 0. A sentence to be stored scrambled must pass this
// test (or have its control bytes replaced) first.
bool scrambles_without_zero(std::string_view plain);

}  // namespace vorna::scramble
