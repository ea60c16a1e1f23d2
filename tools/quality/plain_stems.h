// The measurement's own view of words: plain stems cut by a small Russian
// suffix stripper written for this tool.
//
// It deliberately shares nothing with the program's analysis (no word list,
// no endings table, no triads of the base): the routines that choose an
// answer must not be the ones that judge it. Text is prepared as the window
// prepares typed text (upper case, Ё as E) and held in CP866.
//
// A content word is a word of 3 letters or more that is not on the tool's list
// of function words (pronouns, conjunctions, particles, prepositions, common
// adverbs, and the verbs of being, wanting, being able, knowing, thinking,
// saying and liking, which any topic uses). Its stem is the word without the
// longest ending of the list that leaves at least 3 letters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorna::quality {

class PlainStems {
 public:
  PlainStems();

  // Distinct content-word stems of a UTF-8 text, in order of appearance.
  std::vector<std::string> content_stems(std::string_view utf8) const;

  // The stem of one prepared (CP866 upper-case) word.
  static std::string stem(std::string_view word);

  // Two stems agree when they are equal, or when the shorter begins the
  // longer and either has 4 letters or more or lacks only one letter of it
  // (ИГР and ИГРА; КОТ and КОТОР do not); or when, a fleeting О or Е before
  // the last consonant taken out of either, they are equal or the shorter of
  // 4 letters or more begins the longer (КОШЕК and КОШК; not КОТ and КОТОР).
  static bool agree(std::string_view a, std::string_view b);

  // How many of `from` agree with some stem of `with`.
  static int agreeing(const std::vector<std::string>& from, const std::vector<std::string>& with);

 private:
  std::vector<std::string> function_words_;  // prepared, sorted
};

// A UTF-8 text as its words read: upper case, blanks folded, without the
// blanks and punctuation that end it. Two texts with the same words say the
// same thing word for word.
std::string same_words_key(std::string_view utf8);

// Whether a UTF-8 text is a question: the last character that is not a blank,
// ".", "!" or ")" is "?".
bool is_question(std::string_view utf8);

}  // namespace vorna::quality
