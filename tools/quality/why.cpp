/*
 * Keeps the weight gains of each sentence and turns them into the reason a single-word answer won.
 * Gains go into the ledger by sentence; the weighing step later reads one sentence's list, with
 * the turn's phrase cut into words, and sums it into parts. The parts of winner and candidate are
 * then compared, and the largest lead names the cause. Gains must be recorded before a sentence is
 * weighed, and the name and cause tables follow the order of the Part enum.
 */
#include "quality/why.h"

#include <algorithm>

#include "text/codepage.h"

namespace vorna::quality {
namespace {

using text::operator""_866;

// Words the engine adds for the final "?", "!" or "..." of a sentence and for
// a reflexive verb: they carry the phrase's form, not its topic.
bool cue_word_entry(const std::string& entry) {
  static const std::vector<std::string> cues = {
      "ВОПРО"_866, "ОТВЕТ"_866, "ОТВЕЧ"_866, "СПРАШИВА"_866, "ВОСКЛИЦАТЬ"_866, "ЭМОЦИ"_866,
      "КРИЧАТЬ"_866, "НАМЕК"_866, "НЕДОСКАЗАННО"_866, "САМ"_866, "СЕБЯ"_866, "СОБОЙ"_866,
      "СЕБЕ"_866, "САМОСТОЯТЕЛЬНО"_866};
  return std::any_of(cues.begin(), cues.end(), [&](const std::string& c) {
    // The entry may be shorter than the cue but not longer: "ОТВЕ" matches "ОТВЕТ", while "ВОПРОС"
    // does not match "ВОПРО". An empty entry would be a prefix of every cue, hence the guard.
    return !entry.empty() && c.compare(0, entry.size(), entry) == 0;
  });
}

bool cp866_letter(unsigned char ch) {
  // CP866 splits the Cyrillic letters into two ranges with box-drawing characters between them.
  // Digits count as separators.
  return (ch >= 0x80 && ch <= 0xAF) || (ch >= 0xE0 && ch <= 0xF1) || (ch >= 'A' && ch <= 'Z') ||
         (ch >= 'a' && ch <= 'z') || ch == '-';
}

}  // namespace

void GainLedger::add(int turn, const WeightGain& g) {
  // Appending keeps the gains in call order, which of() relies on for oldest first.
  gains_[g.sentence].push_back({turn, g.own_phrase, g.gain, std::string(g.entry), std::string(g.looked_up),
                                g.whole_word, g.entry_weight, g.use_count});
}

const std::vector<Gain>& GainLedger::of(long sentence) const {
  static const std::vector<Gain> none;
  const auto it = gains_.find(sentence);
  return it == gains_.end() ? none : it->second;
}

const char* part_name(int part) {
  static const char* names[kParts] = {"carried by phrases", "carried by answers", "content words", "function words", "associations",
                                      "cue words"};
  return part >= 0 && part < kParts ? names[part] : "?";
}

long long WeightParts::total() const {
  long long sum = 0;
  for (long long p : part) sum += p;
  return sum;
}

PhraseWords::PhraseWords(const PlainStems& stems, const std::string& prepared) {
  std::size_t i = 0;
  while (i < prepared.size()) {
    while (i < prepared.size() && !cp866_letter(static_cast<unsigned char>(prepared[i]))) ++i;
    std::size_t j = i;
    while (j < prepared.size() && cp866_letter(static_cast<unsigned char>(prepared[j]))) ++j;
    if (j > i) {
      const std::string word = prepared.substr(i, j - i);
      // Each word is stemmed alone, so the flag belongs to that word and not to its neighbours.
      words_.emplace_back(word, !stems.content_stems(text::cp866_to_utf8(word)).empty());
    }
    i = j;
  }
}

bool PhraseWords::content_entry(const std::string& entry) const {
  return std::any_of(words_.begin(), words_.end(), [&](const auto& w) {
    return w.second && w.first.compare(0, entry.size(), entry) == 0;
  });
}

WeightParts weight_at_choice(const std::vector<Gain>& gains, int turn, const PhraseWords& phrase) {
  WeightParts p;
  for (const Gain& g : gains) {
    // For turn 3, a phrase gain of 40 from turn 1, an own gain of 10 from turn 2 and a phrase gain
    // of 25 from turn 3 total 75; an own gain of turn 3 is skipped.
    if (g.turn < turn) p.part[g.own ? kCarriedAnswers : kCarriedPhrases] += g.weight;
    if (g.turn != turn || g.own) continue;
    int part = kAssociations;
    // Whole words are tested first, so a cue such as "САМ" that the phrase itself contains is not
    // counted as a cue word.
    if (g.whole_word) part = phrase.content_entry(g.entry) ? kContentWords : kFunctionWords;
    else if (cue_word_entry(g.entry)) part = kCueWords;
    p.part[part] += g.weight;
  }
  return p;
}

const char* cause_name(Cause c) {
  switch (c) {
    case Cause::kNone: return "a tie (the later sentence wins)";
    case Cause::kExcluded: return "all out of play";
    case Cause::kLearntOnly: return "only taught this run";
    case Cause::kCarriedPhrases: return "carried from earlier phrases";
    case Cause::kCarriedAnswers: return "carried from earlier answers";
    case Cause::kContentWords: return "the engine's stems see more shared content words";
    case Cause::kFunctionWords: return "function words";
    case Cause::kAssociations: return "associations";
    case Cause::kCueWords: return "cue words";
  }
  return "?";
}

Cause main_cause(const WeightParts& winner, const WeightParts& candidate) {
  static const Cause by_part[kParts] = {Cause::kCarriedPhrases, Cause::kCarriedAnswers, Cause::kContentWords, Cause::kFunctionWords,
                                        Cause::kAssociations, Cause::kCueWords};
  Cause cause = Cause::kNone;
  long long lead = 0;
  for (int k = 0; k < kParts; ++k) {
    const long long d = winner.part[k] - candidate.part[k];
    // The strict comparison keeps the first of equal leads: leads of 20, 0 and 20 give
    // kCarriedPhrases. kExcluded and kLearntOnly are never returned here.
    if (d > lead) lead = d, cause = by_part[k];
  }
  return cause;
}

WhyCase why_case(int phrase_stems, int two_stem_sentences) {
  // A phrase with no content stem also lands here.
  if (phrase_stems <= 1) return WhyCase::kOneStem;
  return two_stem_sentences == 0 ? WhyCase::kNoSentence : WhyCase::kLost;
}

}  // namespace vorna::quality
