// Line wrapping with Russian hyphenation for the transcript pane (CP1251).
#pragma once

#include <string>
#include <string_view>

namespace vorna::text {

// Text cut into lines of at most 80 characters (plus a hyphen), joined by CR LF;
// texts shorter than 82 characters come back unchanged.
std::string PERENOSF(std::string_view text);
// How many leading characters of `text` go on a line of `width`. 0 when the
// line holds no separator and its last word cannot be split (a run of digits);
// PERENOSF and VIVEKR then cut such a line hard at `width`, with a hyphen.
// A cut never begins the next line with the punctuation (,.:;!?) that closes
// a word: the word is hyphenated earlier or goes to the next line with it.
int PERENFR(std::string_view text, int width);
// How many leading characters of `word` may stay when `room` are left; 0: none.
int PERENO(std::string_view word, int room);
// Length of a listed Russian prefix the word begins with (2..5), or 0.
int PRISTAV(std::string_view word);
// VIVEKR: what to append to the pane for `text` shown in lines of at most 78
// characters (plus a hyphen): each line preceded by CR LF. Empty text gives
// "". Appending it and giving the pane the focus is the caller's part.
std::string VIVEKR(std::string_view text);

}  // namespace vorna::text
