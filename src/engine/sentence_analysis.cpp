// DIFSENT: the word array of one sentence, the decision to learn it, storing
// it, and the weighting of every collected stem.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/associations.h"
#include "analysis/grammar.h"
#include "analysis/words.h"
#include "base/knowledge_base.h"
#include "base/sentence_store.h"
#include "base/sentence_twins.h"
#include "engine/cue_words.h"
#include "engine/reference_weighting.h"
#include "engine/sentence_analysis.h"
#include "scramble/scrambler.h"
#include "text/codepage.h"

namespace vorna {
namespace {

using engine_detail::cue_words;
using engine_detail::in_import_mode;
using text::operator""_1251;

// A phrase counts as masculine first person when the piece right before a word
// is exactly "Я" and that word's ending class is a verb ("ГЛ") of masculine
// gender (fourth character "М"). Once seen, it stays for the sentence.
void note_speaker_gender(std::string& PROD, std::string_view PW, std::string_view MAKET) {
  const auto& w = cue_words();
  if (PROD == w.m) return;
  const bool masculine = PW == w.ya && text::begins_with(MAKET, w.gl) && MAKET.size() >= 4 &&
                         MAKET[3] == w.m[0];
  PROD = masculine ? w.m : w.zh;
}

// The ending step of conversation mode: class and bonus of the word, the
// speaker's gender, and the bonus for nouns of a certain case and verbs.
void ending_step(Context& c, AnalysisState& a, std::string_view W, std::string_view PW,
                 std::string& MAKET, std::string_view PMAKET, std::string& PROD) {
  const auto& w = cue_words();
  OKON(c.ws, W, MAKET, a.IVESDOB);
  note_speaker_gender(PROD, PW, MAKET);
  if (a.IVESDOB == 0 && (text::begins_with(MAKET, w.sui) || text::begins_with(MAKET, w.gl)))
    a.IVESDOB = 2;
  if (text::begins_with(PMAKET, w.pri) && text::begins_with(MAKET, w.su)) a.IVESDOB = 2;
}

// The word once more without a listed prefix. The prefix table is sought by
// ever shorter beginnings of the word; the first hit decides.
void prefix_step(Context& c, AnalysisState& a, std::string_view W) {
  a.IVESDOB = std::max(0L, a.IVESDOB - c.st.settings.IVESPRI);
  // A found key begins with at least two letters of the word, so 0 means none.
  const std::size_t LPRIST = listed_prefix_length(c.ws, W);
  if (LPRIST == 0) return;
  if (LPRIST == 2 && a.IVESDOB > 0) a.IVESDOB -= 1;
  if (W.size() > LPRIST + 3) FTRIAD(c, a, W.substr(LPRIST), false);
}

void add_fixed_words(Context& c, AnalysisState& a, const std::vector<std::string>& words) {
  for (const auto& word : words) SBORMAS(c, a, word, false);
}

// The words that complete word pairs imply; the marks outlive the sentence.
void add_pair_words(Context& c, AnalysisState& a) {
  const auto& st = c.st;
  const long KPAR = std::min<long>(st.KPAR, static_cast<long>(st.MPAR.size()) - 1);
  for (long I = 1; I <= KPAR; ++I) {
    if (st.MPAR[I] < 2) continue;
    const PairWords pair = pair_words(c.ws, I);
    a.IVES = st.settings.IVESPAR;
    SBORMAS(c, a, pair.WORDA, false);
    a.IVES = st.settings.IVESPAR - 1;
    SBORMAS(c, a, pair.WORDB, false);
  }
}

void add_punctuation_cues(Context& c, AnalysisState& a, std::string_view SENTIN) {
  const auto& w = cue_words();
  a.IVES = c.st.settings.IVESVOPR;
  if (text::ends_with(SENTIN, "?"))
    add_fixed_words(c, a, w.question);
  else if (text::ends_with(SENTIN, "!"))
    add_fixed_words(c, a, w.exclamation);
  else if (text::ends_with(SENTIN, "..."))
    add_fixed_words(c, a, w.ellipsis);
}

// The word tables the analysis of a sentence only reads, held for the whole
// of it (in shared mode one take of each index's lock instead of one for
// every seek), in the order of their aliases. Nothing under them waits on
// another copy or asks the user anything. The endings (OKON) are looked up
// only in a conversation: an import does not hold them.
struct WordTableHolds {
  WordTableHolds(table::Workspace& ws, bool endings)
      : okon(endings ? std::make_optional<table::Workspace::IndexHold>(ws, "OKON") : std::nullopt),
        omon(ws, "OMON"), parw(ws, "PARW"), prist(ws, "PRIST"), triad(ws, "TRIAD"), wordl(ws, "WORDL") {}
  std::optional<table::Workspace::IndexHold> okon;
  table::Workspace::IndexHold omon, parw, prist, triad, wordl;
};

// Clears st.IDOB for what must not be learned; updates POLCHEL from a user or
// imported phrase whether it is learned or not.
void decide_learning(Context& c, std::string_view SENTIN, bool incoming, bool conversation,
                     const std::string& PROD) {
  const auto& w = cue_words();
  auto& st = c.st;
  st.IDOB = PROD != w.m;
  // A phrase without a letter has no word to be found by, and is no phrase
  // to say back.
  if (!text::cp866_has_letter(SENTIN)) st.IDOB = false;
  if (conversation && incoming && SENTIN.size() < 13) {
    static const std::string warning = "ПОЖАЛУЙСТА, НЕ ГОВОРИТЕ СЛИШКОМ КОРОТКИМИ ФРАЗАМИ!"_1251;
    c.ui.info(warning);
    st.IDOB = false;
  }
  if (!incoming) {
    st.IDOB = false;
    return;
  }
  const std::string PPOLFRAZ = POLFRAZ(c.st, SENTIN);
  if (PPOLFRAZ == w.one_m) {
    st.POLCHEL = Gender::kMale;
    st.IDOB = false;
  } else if (PPOLFRAZ == w.one_zh) {
    st.POLCHEL = Gender::kFemale;
  }
}

// Appends SENTINMAL as a new sentence; 0 when nothing was stored (append
// refused, SENT not writable).
long store_phrase(Context& c) {
  auto& st = c.st;
  if (!st.sent_writable) return 0;
  // A body whose scrambled form would hold a zero byte (a tab beside a blank,
  // say) could never be read back whole, since reads stop at zero: such a body
  // is stored plain, which its clear flag records.
  const bool scrambled =
      st.settings.KOD == "ZAKOD" && scramble::scrambles_without_zero(st.SENTINMAL);
  const std::string body =
      scrambled ? scramble::KODER(st.SENTINMAL, scramble::Direction::ZAKOD) : st.SENTINMAL;
  return store_sentence_and_unlock(c, body, scrambled).value_or(0);
}

// Said once in a conversation; the imports say it in their own words, with
// how far they got.
void tell_base_full(Context& c) {
  if (c.st.told_base_full) return;
  c.st.told_base_full = true;
  c.ui.info(base_full_message());
}

}  // namespace

const std::string& stop_word_message() {
  static const std::string s = "НЕ УЧИТЕ ПРОГРАММУ \"ПЛОХИМ\" СЛОВАМ! Эту фразу VORNA не запомнит."_1251;
  return s;
}

const std::string& base_full_message() {
  static const std::string s = text::utf8_to_cp1251(
      "База знаний заполнена: в ней " + std::to_string(kSentenceCeiling) +
      " фраз, больше номеров для новых фраз нет. Новые фразы VORNA не запоминает, но отвечать продолжает.");
  return s;
}

void DIFSENT(Context& c, std::string_view SENTIN, Direction IOTV, AnalysisState* out) {
  const auto& w = cue_words();
  auto& st = c.st;
  const bool conversation = !in_import_mode(st);
  const bool incoming = IOTV == Direction::kIncoming;

  AnalysisState a;
  // The direction mark is this analysis's own: the program state's IOTV, which
  // the spelling check of the next turn reads, is left as it was.
  a.IOTV = IOTV;
  a.IVESDOB = 0;
  std::string PROD, W, PW, MAKET, PMAKET;

  {
  const WordTableHolds holds(c.ws, conversation);
  PhraseWords words(st, SENTIN);
  while (words.next()) {
    PW = W;
    W = words.word();
    if (WORDLEN(st, W) <= 0) continue;
    if (text::ends_with(W, w.sya) || text::ends_with(W, w.s_soft)) {
      a.IVES = st.settings.IVESTRAD;
      add_fixed_words(c, a, w.reflexive);
    }
    PMAKET = MAKET;
    if (conversation) ending_step(c, a, W, PW, MAKET, PMAKET, PROD);
    FTRIAD(c, a, W, true);
    prefix_step(c, a, W);
  }

  add_pair_words(c, a);
  add_punctuation_cues(c, a, SENTIN);
  }
  for (; a.untold_array_full > 0; --a.untold_array_full) c.ui.info(array_full_message());
  decide_learning(c, SENTIN, incoming, conversation, PROD);
  if (st.IDOB && st.stop_list.holds(SENTIN)) {
    st.IDOB = false;
    a.refusal = AnalysisState::Refusal::kStopWord;
    if (conversation) c.ui.info(stop_word_message());
  }
  if (st.IDOB && sentence_headroom(c.ws) == 0) {
    st.IDOB = false;
    a.refusal = AnalysisState::Refusal::kBaseFull;
    if (conversation) tell_base_full(c);
  }
  if (st.IDOB) {
    // A twin of a stored sentence is not stored again. IDOB stays set, so its
    // words weigh exactly as a learned phrase's would and the answer is the
    // same; only no sentence and no reference is added.
    const std::string key = twin_key_of_stored(st.SENTINMAL);
    if (st.twins.holds(c, key)) {
      a.refusal = AnalysisState::Refusal::kTwin;
    } else {
      a.LASTSENT = store_phrase(c);
      if (a.LASTSENT > 0) st.twins.stored(c, a.LASTSENT, key);
      if (conversation && a.LASTSENT > 0) st.taught.push_back(a.LASTSENT);
    }
  }

  {
    // The weighting and the learning of every word look stems up in REF's
    // index one after another: one take of its lock for them all, let go
    // only where this copy could wait on another (an append, a refused lock).
    const table::Workspace::HoldUntilWait ref_index(c.ws, "REF");
    for (int I = 0; I < a.IMASL; ++I) {
      a.IVES = a.MVES[I];
      PREF1(c, a, a.MASL[I], a.MASLMIN[I], a.MASLMAX[I], a.MTYP[I] != 0);
    }
  }
  if (out) *out = std::move(a);
}

}  // namespace vorna
