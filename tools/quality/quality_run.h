// Running the development set through the engine, one conversation at a
// time, each on its own copy of a fresh starter base and in a new program
// state, as a new run of the program: start-up (with its opening answer),
// then one OTVETVORNA per phrase, the phrase prepared as the turn prepares
// typed text. The spelling question is taken as answered Yes. The clock is
// simulated (each conversation starts at its own set time and the clock moves
// on at every reading), so the same base and set give the same figures.
// Each answer is judged by turn_judgement.h, never by the engine's analysis.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "table/env.h"
#include "quality/dev_set.h"
#include "quality/turn_judgement.h"
#include "quality/why.h"

namespace vorna::quality {

struct TurnResult {
  std::string phrase;      // UTF-8, as typed
  std::string answer;      // UTF-8, as shown, without "VORNA: "
  TurnJudgement judgement; // turn_judgement.h
  double random_share = 0; // share of the starter sentences that share a stem with the phrase
  bool repeated = false;   // the same answer as an earlier turn of this conversation, or a near copy
                           // of one (restates(), turn_judgement.h)
  bool variant = false;    // the gender-variant (runner-up) answer was shown
  bool phrase_stored = false;  // the phrase stands word for word among the starter sentences
  std::optional<WhyTurn> why;  // for a single-word answer, when the run explains them (why.h)
};

struct ConversationResult {
  std::string name;
  std::vector<TurnResult> turns;
};

// `pristine`: a folder holding a fresh starter base, left unchanged.
// `work`: an existing folder in which each conversation gets its own copy.
// `explain`: every single-word answer gets its WhyTurn (the engine's gains are
// listened to; the answers come out the same).
std::vector<ConversationResult> run_dev_set(table::Env& env, const std::filesystem::path& pristine,
                                            const std::filesystem::path& work,
                                            const std::vector<DevConversation>& set, bool explain = false);

}  // namespace vorna::quality
