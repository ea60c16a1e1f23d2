// The maintainer's merge: the exports of many copies (SENDME*.ZIP, or
// folders holding an unpacked pair) read at once, their sentences sorted
// against the base and against each other, and the new ones learned as the
// import of another copy's sentences learns an accepted sentence.
//
// survey_merge reads every archive whole, in memory, under the rules of the
// base import (exchange_pair.h, zip_archive.h): a hostile or damaged archive
// is refused with a fault naming it and the others go on. It changes nothing.
// learn_merged then learns the texts the maintainer kept.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/context.h"
#include "exchange/exchange.h"

namespace vorna::exchange {

// What an offered sentence is, against the base and the merge.
enum class MergeKind {
  kNew,           // learned by an accept
  kInBase,        // a twin of a sentence the base holds
  kRepeated,      // a twin of a sentence offered earlier in this merge
  kStopWord,      // holds a word of the stop list
  kNotLearnable,  // the learning rules refuse it (no letter, masculine first person, damaged body)
};
inline constexpr std::size_t kMergeKinds = 5;

struct MergeArchive {
  std::filesystem::path path;
  std::string fault;  // why it was not read (window text); empty when it was
  std::array<long, kMergeKinds> counts{};
  long sentences() const;
};

struct MergeSentence {
  std::string text;  // window text, as the base import shows it (trimmed, final "." dropped)
  int archive = 0;   // index into MergeSurvey::archives
};

struct MergeSurvey {
  std::vector<MergeArchive> archives;
  std::vector<MergeSentence> fresh;  // the kNew ones, in archive order
  long total(MergeKind kind) const;
  bool all_read() const;
};

// Reads and sorts. REQUIRES: the base open as OPENALL leaves it, with the
// user's stop list loaded. Progress goes to ui.progress(archives read, all).
MergeSurvey survey_merge(Context& c, const std::vector<std::filesystem::path>& sources);

// What an accept did.
struct MergeLearned {
  long handed = 0;     // texts handed to the learning
  long learned = 0;    // stored as new sentences
  long twins = 0;      // already in the base (or earlier in the list)
  long stopped = 0;    // stop-list word
  long refused = 0;    // the learning rules refused them
  bool base_full = false;    // stopped at the ceiling of the base
  bool interrupted = false;  // keep_going said no
};

// Learns each text (window text, as survey_merge gives it or as a review
// file holds it) in mode kBaseImport, as the base import learns an accepted
// sentence: trimmed, one final "." dropped ("..." kept), CONVRB, upper case.
// Blank texts are passed over. After each text `keep_going(done, total)` is
// asked; false stops there, keeping what was learned. IDIAL is back at what
// it was afterwards. No counter of CONST is written: the export mark stays,
// so what the merge learned is this base's to export like any new sentence.
MergeLearned learn_merged(Context& c, const std::vector<std::string>& texts,
                          const std::function<bool(long done, long total)>& keep_going);

// The merge from the menu ("Слияние архивов"): the archives the user picks
// (ui.choose_files), the table of counts and the new sentences in one review
// (ui.review_sentences: all checked, each unchecked one left out), the
// checked ones learned with progress the user may stop
// (ui.progress_or_stop), keeping what was learned. Cancelled when no file
// was picked; Returned (nothing learned) when the review is cancelled, no
// sentence is new or the base cannot be written; EndProgram after learning:
// the base is closed and the run starts again on the grown base.
ExchangeOutcome merge_archives(Context& c);

// The summary lines of a survey (window text, one line per archive and one
// of totals), as the command line and the window show them.
std::string survey_table(const MergeSurvey& survey);
// The line an accept ends with (window text).
std::string learned_summary(const MergeLearned& learned);

}  // namespace vorna::exchange
