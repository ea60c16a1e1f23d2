// Why an answer linked to its phrase by a single stem won (vorna_quality
// --why). Which of three cases holds is judged with the measure's own plain
// stems (plain_stems.h):
//   one stem    the phrase has one content stem only, so one is all an
//               answer can share;
//   no sentence no sentence of the base (the starter's, or one the
//               conversation taught) shares two or more of the phrase's stems;
//   lost        such a sentence exists and lost.
// For a lost turn the engine's weights are read, never to judge, only to say
// where the winner's weight and the best such sentence's weight came from:
// every gain the weighting reports (WeightGain, base/program_state.h) is kept
// in a ledger, and the weight each had when the answer was chosen is split
// into what earlier turns carried over and what this phrase added through
// its content words, the words the measure calls function words, triad and
// pair associations, and the cue words of punctuation and reflexive verbs.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "base/program_state.h"
#include "quality/plain_stems.h"

namespace vorna::quality {

// One gain of a sentence, as the ledger keeps it.
struct Gain {
  int turn = 0;             // NOMFR when it was added (0: the opening)
  bool own = false;         // added by her own phrase (an answer, the opening)
  long long weight = 0;
  std::string entry;        // word-array stem (CP866)
  std::string looked_up;    // the prefix of it sought in REF
  bool whole_word = false;
  long entry_weight = 0;    // the entry's IVES
  long use_count = 0;       // KOLISP of the sentence
};

// Every gain of every sentence in one conversation.
class GainLedger {
 public:
  void add(int turn, const WeightGain& g);
  // The gains of one sentence, oldest first (empty when it gained nothing).
  const std::vector<Gain>& of(long sentence) const;

 private:
  std::map<long, std::vector<Gain>> gains_;
};

// Where a sentence's weight came from when the answer of a turn was chosen.
enum Part { kCarriedPhrases, kCarriedAnswers, kContentWords, kFunctionWords, kAssociations, kCueWords, kParts };
const char* part_name(int part);

struct WeightParts {
  std::array<long long, kParts> part{};
  long long total() const;
};

// The phrase of the turn being explained: its words as the engine got them
// (CP866 upper case) and the measure's stems.
class PhraseWords {
 public:
  PhraseWords(const PlainStems& stems, const std::string& prepared_cp866);
  // Whether a whole-word entry comes from a word the measure counts as
  // content: some word of the phrase begins with the entry and has a
  // content stem.
  bool content_entry(const std::string& entry) const;

 private:
  std::vector<std::pair<std::string, bool>> words_;  // word, content?
};

// The sentence's weight when turn `turn`'s answer was chosen: every gain
// before that turn is carried (by the person's phrases, or by her answers and
// the opening); the phrase of the turn adds the rest; what her answer of the
// turn added afterwards is left out.
WeightParts weight_at_choice(const std::vector<Gain>& gains, int turn, const PhraseWords& phrase);

enum class WhyCase { kOneStem, kNoSentence, kLost };

enum class Cause {
  kNone,
  kExcluded,       // every such sentence was out of play (answered, opening, the random exclusion)
  kLearntOnly,     // only sentences the conversation taught share them: never answered in the run
  kCarriedPhrases, // weight carried over from the person's earlier phrases
  kCarriedAnswers, // weight carried over from her earlier answers and the opening
  kContentWords,   // the phrase's content words gave the winner more: the engine's stems
                   // reach a word the measure's do not (ДОМ in ДОМАШНИЕ), or divisors
  kFunctionWords,  // words the measure calls function words
  kAssociations,   // triads, pairs, the rest of a word after its prefix
  kCueWords,       // the cue words of "?", "!", "..." and of reflexive verbs
};
const char* cause_name(Cause c);

// The part in which the winner's weight exceeds the candidate's the most
// (ties: the first in Part order). kNone when the winner leads in no part
// (equal weights: the later sentence wins).
Cause main_cause(const WeightParts& winner, const WeightParts& candidate);

struct ExplainedSentence {
  long number = 0;
  std::string text;  // UTF-8
  int shared = 0;    // plain stems of the phrase it shares
  WeightParts parts;
  std::vector<Gain> this_phrase;  // the gains this turn's phrase gave it
};

struct WhyTurn {
  WhyCase kind = WhyCase::kOneStem;
  int two_stem_sentences = 0;   // of the base, sharing 2+ stems
  int two_stem_in_play = 0;     // of those, still answerable at the choice
  Cause cause = Cause::kNone;
  ExplainedSentence winner, candidate;  // candidate: the in-play two-stem sentence of greatest weight
};

// The case of a turn from its phrase's stem count and the two-stem sentences.
WhyCase why_case(int phrase_stems, int two_stem_sentences);

}  // namespace vorna::quality
