// The Russian letters and words that the analysis compares, as the CP866
// bytes the analysed text holds. Built once on first use and never changed;
// the routines keep a reference instead of converting literals per word.
#pragma once

#include <array>
#include <string>

namespace vorna::analysis_detail {

struct Cp866Words {
  Cp866Words();

  // Pronouns and short stems of the word rules.
  std::string YA, TY, ON, ONA, YAD, AD;
  // Vowels of the stem rules, Cyrillic and Latin, as a byte lookup.
  std::array<bool, 256> vowel{};

  // Phrase gender: nouns, endings and the marks.
  std::string ZHENSHCHINA, MUZHCHINA;
  std::array<std::string, 5> feminine2;  // ЛА НА АЯ ЯЯ КА
  std::array<std::string, 2> feminine3;  // АСЬ АСЯ
  std::string IST;
  std::array<std::string, 8> masculine2;  // АЛ ЕЛ ЯЛ ИЛ ЕН ЫЙ ИЙ СЯ
  std::string M1, ZH1, M2, ZH2, UNDETERMINED;
  std::string SU;  // the ending class when no ending matches

  // First letters of the triad relations.
  char rel_A, rel_V, rel_O, rel_F, rel_N;
};

const Cp866Words& cp866_words();

}  // namespace vorna::analysis_detail
