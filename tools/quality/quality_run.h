// Running the development set through the engine, one conversation at a
// time, each on its own copy of a fresh starter base and in a new program
// state, as a new run of the program: start-up (with its opening answer),
// then one OTVETVORNA per phrase, the phrase prepared as the turn prepares
// typed text. The spelling question is taken as answered Yes. The clock is
// simulated (each conversation starts at its own set time and the clock moves
// on at every reading), so the same base and set give the same figures.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/table/env.h"
#include "quality/dev_set.h"

namespace vorna::quality {

struct TurnResult {
  std::string phrase;      // UTF-8, as typed
  std::string answer;      // UTF-8, as shown, without "VORNA: "
  std::string shared;      // UTF-8 topic stem the answer shares, "" when none
  double random_share = 0; // share of all stored sentences that share the phrase's topic
  bool repeated = false;   // the same answer as an earlier turn of this conversation
  bool persona_break = false;  // POLFRAZ "1М", or an empty answer
  bool variant = false;    // the gender-variant (runner-up) answer was shown
};

struct ConversationResult {
  std::string name;
  std::vector<TurnResult> turns;
};

// `pristine`: a folder holding a fresh starter base, left unchanged.
// `work`: an existing folder in which each conversation gets its own copy.
std::vector<ConversationResult> run_dev_set(table::Env& env, const std::filesystem::path& pristine,
                                            const std::filesystem::path& work,
                                            const std::vector<DevConversation>& set);

}  // namespace vorna::quality
