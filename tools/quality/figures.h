// The figures of a measured run and the limits a run must keep.
//
// Shares are of all turns, except "questions answered" (of the turns whose
// phrase is a question) and "lag" (of the turns that have a previous phrase).
// "shared across" is the share of turns whose answer is given in another
// conversation of the set as well.
//
// Limits file: UTF-8, one limit a line, "<figure> >= <value>" or
// "<figure> <= <value>"; shares in percent, counts as whole numbers; "#"
// begins a comment line. Faults are reported as "<file>:<line>: <fault>".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quality/quality_run.h"

namespace vorna::quality {

struct Figures {
  long turns = 0, on_topic = 0, single_word = 0, echo = 0, questions = 0, answered = 0;
  long lag_turns = 0, lag = 0, shared_across = 0, repeats = 0, persona = 0, variants = 0;
  long stored_phrases = 0;  // dev-set phrases that stand word for word among the base's sentences
  double random = 0;        // sum of the per-turn random shares

  // The value a limit names, in the limit's unit (percent or count); false
  // for an unknown name.
  bool value(std::string_view name, double& out) const;
};

// Every figure over `results`; `conversation` limits the tally to one of them
// (shared_across still looks at every conversation), -1 for all.
Figures tally(const std::vector<ConversationResult>& results, int conversation = -1);

// The same over the conversations whose name begins with `kind` followed by
// "-" (the development set names conversations <kind>-<topic>: her-, feelings-,
// goodbye-).
Figures tally_kind(const std::vector<ConversationResult>& results, const std::string& kind);

// The kinds the names of `results` show, in order of first appearance.
std::vector<std::string> conversation_kinds(const std::vector<ConversationResult>& results);

struct Limit {
  std::string figure;
  bool at_least = true;  // ">=" or "<="
  double value = 0;
  int line = 0;
};

// Throws std::runtime_error naming the file and line of a fault.
std::vector<Limit> parse_limits(std::string_view utf8, const std::string& file_name);

// One line per limit the figures break, "" when none.
std::string broken_limits(const Figures& f, const std::vector<Limit>& limits);

// The names of every figure a limit may name.
const std::vector<std::string>& figure_names();

}  // namespace vorna::quality
