// Whether an answer follows the topic of the person's phrase.
//
// The topic of a phrase is the stems of its content words and the stems of
// their triad associations, as the program's own analysis finds them (MIMA
// through the base's word list, FTRIAD in conversation mode). An answer
// follows the topic when one of its content-word stems and a topic stem
// agree: the shorter is the beginning of the longer and has 4 letters or
// more. Content words are the significant words (WORDLEN) with a stem of 4
// letters or more that are not on the list of function words below
// (pronouns, conjunctions, particles, common adverbs, and the verbs of
// wanting, being able, knowing, thinking and liking, which every topic uses).
//
// Reads the base through `c` (WORDL, TRIAD, PARW, OMON) and never writes it;
// the word-pair marks FTRIAD sets go to a scratch program state, not `c.st`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"

namespace vorna::quality {

class TopicMeasure {
 public:
  // REQUIRES: the base is open for a conversation through `c`.
  explicit TopicMeasure(Context& c);

  // Content-word stems of a CP866 upper-case text.
  std::vector<std::string> content_stems(std::string_view text);
  // The phrase's content-word stems and those of their triad associations.
  std::vector<std::string> topic_of(std::string_view phrase);
  // The first topic stem that one of an answer's content-word stems agrees
  // with, or "".
  static std::string shared_stem(const std::vector<std::string>& answer_stems,
                                 const std::vector<std::string>& topic);

  // The rule of agreement of two stems.
  static bool stems_agree(std::string_view a, std::string_view b);

 private:
  bool is_function_stem(const std::string& stem) const;

  Context& c_;
  ProgramState scratch_;  // FTRIAD marks word pairs; the conversation's marks stay untouched
  Context scratch_context_;
  std::vector<std::string> function_stems_;
};

}  // namespace vorna::quality
