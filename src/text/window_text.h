// Small routines on window text (CP1251 bytes).
#pragma once

#include <string>
#include <string_view>

namespace vorna::text {

// CONVRB: Ё/ё -> Cyrillic Е, runs of spaces -> one space, the 35 small letters of
// "абвгдежзийклмнопрстуфхцчшщъыьэюяїєi" -> their capitals.
std::string CONVRB(std::string_view s);
// FEE: ё -> е, Ё -> Е, double quotation mark -> apostrophe.
std::string FEE(std::string_view s);
// Latin a-z -> A-Z (the turn does this after CONVRB).
std::string latin_upper(std::string_view s);
// What a typed phrase is analysed and stored as: CONVRB, Latin capitals,
// then CP866. A word of a word table prepared the same way equals the same
// word in a phrase.
std::string typed_phrase(std::string_view window);

}  // namespace vorna::text
