// Greetings, thanks and goodbyes, as the measurement recognises them, and the
// run that asks whether they win late in a conversation (vorna_quality
// --courtesy).
//
// A text says a kind of courtesy when its words hold one of the kind's word
// sequences (UTF-8 below, matched on whole words, any case): a goodbye
// ("пока" not followed by another word, "до свидания", "до завтра", "спокойной
// ночи", "мне пора", "пойду"...), thanks ("спасибо", "благодарю"...) or a
// greeting ("привет", "здравствуй", "добрый вечер"...). A phrase is met when
// the answer says a kind the phrase says, or, for thanks, a goodbye or the
// reply to thanks ("пожалуйста", "не за что", "рада").
//
// The late run plays each courtesy phrase of the development set at turns 1,
// 5, 10, 15 and 20 of a conversation whose earlier phrases are the set's
// other phrases (those that say no courtesy), taken in file order from a
// conversation that moves on with every courtesy phrase, so that the earlier
// turns carry the weight of ordinary topics into the phrase's turn.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quality/dev_set.h"
#include "quality/quality_run.h"

namespace vorna::quality {

enum Courtesy : unsigned { kGreeting = 1, kThanks = 2, kGoodbye = 4, kThanksReply = 8 };

// The kinds a UTF-8 text says, or-ed; 0 when none.
unsigned courtesy_kinds(std::string_view utf8);

// Whether an answer meets a phrase that says `phrase_kinds`.
bool courtesy_met(unsigned phrase_kinds, std::string_view answer_utf8);

// The turns at which each courtesy phrase is played.
const std::vector<int>& courtesy_turns();

// The conversations of the late run: one per courtesy phrase of `set` and per
// turn of courtesy_turns(), the phrase last. Each is named "<kind>@<turn>",
// kind "goodbye", "thanks" or "greeting" (the first the phrase says in that
// order).
std::vector<DevConversation> courtesy_conversations(const std::vector<DevConversation>& set);

struct CourtesyTally {
  std::string kind;
  int turn = 0;
  long played = 0, met = 0;
};

// Met phrases by kind and turn, from the results of courtesy_conversations().
std::vector<CourtesyTally> tally_courtesy(const std::vector<ConversationResult>& results);

}  // namespace vorna::quality
