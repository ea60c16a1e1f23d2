// Fixed words of the sentence analysis (CP866), converted once per run.
// Private to the engine.
#pragma once

#include <string>
#include <vector>

#include "base/program_state.h"

namespace vorna::engine_detail {

struct CueWords {
  std::string sya, s_soft;              // reflexive endings "СЯ", "СЬ"
  std::vector<std::string> reflexive;   // self-reference words
  std::vector<std::string> question, exclamation, ellipsis;
  std::string gl, sui, su, pri;         // ending-class beginnings
  std::string m, zh, ya;                // "М", "Ж", "Я"
  std::string one_m, one_zh, two_m, two_zh;  // POLFRAZ marks
};

// The one immutable set, built on first use.
const CueWords& cue_words();

// An import is running (IDIAL is not the conversation): phrases are
// learned without the conversation's ending step, and no weight is used.
bool in_import_mode(const ProgramState& st);

}  // namespace vorna::engine_detail
