// The stop list: stems of words VORNA must neither learn nor say (obscenities
// and slurs). The team's list is built into the program; a user's own list
// (STOPLIST.TXT in the base folder) adds to it.
//
// A phrase holds a stopped word when one of its words, in any form, begins
// with a stem: directly, or after one verb prefix ("ЗА" + "ЕБ..."). A prefix
// ending in a consonant joins a stem beginning with Е, Ё, Ю or Я only through
// a hard sign ("РАЗЪЕБ", not "СЕБЕ"), as Russian spelling has it.
// Comparison is on CP866 upper case with Ё read as Е and Latin look-alike
// capitals (A, B, C, E, H, K, M, O, P, T, X, Y) read as the Russian letters
// they imitate, so "XУЙ" with a Latin X is caught too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorna::text {

class StopList {
 public:
  // The team's built-in stems.
  static StopList built_in();

  // Adds the stems of a stop-list text (UTF-8 or CP1251, decided on the
  // whole text): one stem a line, blank lines and lines starting with "#"
  // ignored. A line that is not one word of at least two letters is not
  // taken; its fault is returned (line number and what is wrong, CP1251).
  std::vector<std::string> add_text(std::string_view bytes);
  // Adds one stem (CP866, any case).
  void add(std::string_view stem_cp866);

  // Whether the phrase (CP866, any case) holds a stopped word.
  bool holds(std::string_view phrase_cp866) const;
  std::size_t size() const { return stems_.size(); }

 private:
  std::vector<std::string> stems_;  // normalised CP866 upper case, ascending
};

}  // namespace vorna::text
