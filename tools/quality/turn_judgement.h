// What the measurement says of one answer, from the phrase, the answer and
// the phrase before it alone, with the plain stems of plain_stems.h.
//
//   links       stems of the phrase that the answer shares; 1 is a
//               single-word match, 0 an answer off the phrase;
//   echo        the answer says the phrase again: the same words, or most of
//               its content stems (2 or more) are the phrase's, or
//               the phrase asks and the answer asks the person back with
//               mostly the phrase's stems or with a question two thirds of
//               whose words are the phrase's;
//   question    the phrase is a question put to her;
//   answered    a question answered with a statement that is no echo and
//               shares a stem with it (when the question has a content word);
//               a question she puts in her own words and answers at once
//               ("Кто меня создал? Люди, ...") belongs to her statement: only
//               a question that ends the answer or addresses the person (ты,
//               тебя, твой, вы...) asks the person something;
//   lag         the answer shares more stems with the previous phrase than
//               with this one;
//   persona     the answer breaks VORNA's voice: empty, or "Я" followed by a
//               masculine past tense or short form (я был, я рад, я сам).
#pragma once

#include <string>
#include <string_view>

#include "quality/plain_stems.h"

namespace vorna::quality {

struct TurnJudgement {
  int links = 0;
  int phrase_stems = 0;  // content stems of the phrase
  int previous_links = 0;
  bool echo = false;
  bool question = false;
  bool answered = false;
  bool lag = false;
  bool persona_break = false;
};

// `previous`: the phrase before this one in the conversation, or nullptr.
TurnJudgement judge_turn(const PlainStems& stems, std::string_view phrase, std::string_view answer,
                         const std::string* previous);

// Whether an answer says again what an earlier answer of the conversation
// said: the same words, or two or more content stems that are most of its
// own are the earlier answer's ("Смех продлевает жизнь" after "Говорят, что
// смех продлевает жизнь и молодость").
bool restates(const PlainStems& stems, std::string_view answer, std::string_view earlier);

// "Я" followed, past a few particles and adverbs, by a masculine past tense
// (a word in -Л, -ЛСЯ, or МОГ, ЛЕГ...) or a masculine short form (РАД,
// ДОЛЖЕН, САМ...).
bool speaks_as_a_man(std::string_view utf8);

}  // namespace vorna::quality
