/*
 * Plays each conversation of the development set against a fresh copy of the base and records a
 * judgement for every answer. For each one it copies the base, starts the program on a simulated
 * clock, feeds the phrases in order and deletes the copy, so nothing learnt passes to the next.
 * Stems and keys of the starter sentences are taken once, before the first phrase is answered, and
 * serve all conversations. When asked to explain, it also books weight gains by turn and uses them
 * to show why a single-word answer won.
 */
#include "quality/quality_run.h"

#include <algorithm>
#include <memory>

#include "app/start_up.h"
#include "app/turn_cycle.h"
#include "base/program_state.h"
#include "base/sentence_store.h"
#include "table/workspace.h"
#include "engine/answer.h"
#include "engine/engine.h"
#include "quality/plain_stems.h"
#include "scramble/scrambler.h"
#include "text/codepage.h"
#include "ui/quiet_port.h"

namespace vorna::quality {
namespace {

namespace fs = std::filesystem;
using text::operator""_1251;

// The spoken part of every stored sentence (CP866), in sentence order.
std::vector<std::string> stored_sentences(Context& c) {
  std::vector<std::string> sentences;
  c.ws.select("NSENT");
  const long count = static_cast<long>(c.ws.reccount());
  for (long n = 1; n <= count; ++n) {
    // Selected anew on each pass, so that the move to record n does not depend on which table
    // RSENT leaves selected.
    c.ws.select("NSENT");
    c.ws.go_to(n);
    // The deleted mark is read here as the sign of a scrambled record. Such a body is decoded and
    // brought from CP1251 to CP866; an unmarked one is used as it is.
    const bool scrambled = c.ws.deleted();
    const std::string body = RSENT(c, n, c.st.IFSENT);
    const std::string plain =
        scrambled ? text::cp1251_to_cp866(scramble::KODER(body, scramble::Direction::DEKOD)) : body;
    sentences.push_back(FSLASH(plain));
  }
  return sentences;
}

// The sentence the person sees (CP1251), without the speaker's name.
std::string shown_sentence(const Answer& answer) {
  static const std::string line_prefix = "VORNA: "_1251;
  static const std::string variant_prefix = "Vorna: "_1251;
  std::string s = answer.text;
  if (answer.form == Answer::Form::kWrapped) {
    // The runner-up comes broken into lines; join them again.
    std::erase(s, '\r');
    // With the carriage returns gone, a line break of two characters leaves one space, not two.
    std::replace(s.begin(), s.end(), '\n', ' ');
  }
  // Trimmed before the prefix test, which looks only at the start, and again after it for blanks
  // behind the name. At most one prefix is removed.
  std::string_view v = text::trim(s);
  if (text::begins_with(v, line_prefix)) v.remove_prefix(line_prefix.size());
  else if (text::begins_with(v, variant_prefix)) v.remove_prefix(variant_prefix.size());
  return std::string(text::trim(v));
}

// The clock of a simulated run: starts at a set time of day and moves on by
// a few seconds at every reading, as a person's typing would move it. The
// engine's draws of chance come from the clock, so a fixed start makes the
// measurement repeatable.
class SteppingClockEnv final : public table::Env {
 public:
  SteppingClockEnv(table::Env& base, double start_seconds) : base_(base), seconds_(start_seconds) {}
  std::unique_ptr<table::File> open(const fs::path& p, table::OpenMode m) override { return base_.open(p, m); }
  bool exists(const fs::path& p) override { return base_.exists(p); }
  bool remove(const fs::path& p) override { return base_.remove(p); }
  void copy(const fs::path& from, const fs::path& to) override { base_.copy(from, to); }
  table::LocalTime now() override {
    table::LocalTime t;
    // Wraps at midnight, so the hour stays within 0 to 23 however long the run is.
    const long whole = static_cast<long>(seconds_) % 86400;
    t.hour = static_cast<int>(whole / 3600);
    t.minute = static_cast<int>(whole / 60 % 60);
    t.second = static_cast<int>(whole % 60);
    t.hundredths = static_cast<int>((seconds_ - static_cast<long>(seconds_)) * 100);
    // Moves on after the time is taken: a clock started at 32400 gives 9:00:00 first and a time
    // within 9:00:13 next. The answers therefore depend on how many times the clock is read.
    seconds_ += kStep;
    return t;
  }

 private:
  static constexpr double kStep = 13.37;
  table::Env& base_;
  double seconds_;
};

ExplainedSentence explained(Context& c, long number, const GainLedger& ledger, int turn,
                             const PhraseWords& words, int shared) {
  ExplainedSentence e;
  e.number = number;
  // A number below 1 stands for no sentence and leaves the text empty.
  if (number >= 1) e.text = text::cp1251_to_utf8(sentence_for_window(c, number));
  e.shared = shared;
  const std::vector<Gain>& gains = ledger.of(number);
  e.parts = weight_at_choice(gains, turn, words);
  // Only gains of this turn that are not marked as own are listed; the weight parts above are
  // worked out from all gains of the sentence.
  for (const Gain& g : gains)
    if (g.turn == turn && !g.own) e.this_phrase.push_back(g);
  return e;
}

// Why turn `turn`'s single-word answer won (why.h). `starter_stems`: the
// plain stems of every starter sentence, in sentence order.
WhyTurn explain_turn(Context& c, const PlainStems& stems, const std::vector<std::vector<std::string>>& starter_stems,
                     const GainLedger& ledger, const std::string& phrase_utf8, const std::string& prepared) {
  const std::vector<std::string> phrase_stems = stems.content_stems(phrase_utf8);
  const PhraseWords words(stems, prepared);
  // The weight hook books gains under this same counter, so it has to be read before the next
  // phrase is answered.
  const int turn = static_cast<int>(c.st.NOMFR);
  WhyTurn why;
  std::vector<std::pair<long, int>> in_play;  // sentence, stems shared
  for (std::size_t n = 0; n < starter_stems.size(); ++n) {
    const int shared = PlainStems::agreeing(phrase_stems, starter_stems[n]);
    // The answer shares one stem with the phrase, so only sentences sharing two or more would have
    // been a closer match.
    if (shared < 2) continue;
    ++why.two_stem_sentences;
    const long number = static_cast<long>(n) + 1;
    // A sentence with a negative weight entry, or beyond LASTNAC, is counted above but was not in
    // play for this answer.
    if (number <= c.st.LASTNAC && c.st.weights.FSENTR(number) >= 0) in_play.emplace_back(number, shared);
  }
  // Saved before the loop below adds taught sentences to the same counter; the choice of cause
  // needs the starter sentences alone.
  const int starter_candidates = why.two_stem_sentences;
  // What the conversation taught so far (the phrase itself aside).
  c.ws.select("NSENT");
  const long count = static_cast<long>(c.ws.reccount());
  const std::string key = same_words_key(phrase_utf8);
  for (long n = c.st.LASTNAC + 1; n <= count; ++n) {
    const std::string taught = text::cp1251_to_utf8(sentence_for_window(c, n));
    // The phrase may itself stand among the taught sentences and would match on all its stems, so
    // sentences with its words are left out.
    if (same_words_key(taught) == key) continue;
    if (PlainStems::agreeing(phrase_stems, stems.content_stems(taught)) >= 2) ++why.two_stem_sentences;
  }
  why.two_stem_in_play = static_cast<int>(in_play.size());
  why.kind = why_case(static_cast<int>(phrase_stems.size()), why.two_stem_sentences);
  if (why.kind != WhyCase::kLost) return why;

  // The shared count is 1 because run_dev_set asks for an explanation only when the answer has
  // exactly one link.
  why.winner = explained(c, c.st.last_answer, ledger, turn, words, 1);
  if (in_play.empty()) {
    // Without a two-stem starter sentence, the match was only among taught ones; otherwise starter
    // matches existed but none was in play.
    why.cause = starter_candidates == 0 ? Cause::kLearntOnly : Cause::kExcluded;
    return why;
  }
  long long best = -1;
  for (const auto& [number, shared] : in_play) {
    ExplainedSentence e = explained(c, number, ledger, turn, words, shared);
    if (e.parts.total() >= best) best = e.parts.total(), why.candidate = std::move(e);  // ties: the later
  }
  why.cause = main_cause(why.winner.parts, why.candidate.parts);
  return why;
}

void copy_base(table::Env& env, const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  // Takes the files directly in the folder; subfolders are not copied.
  for (const auto& e : fs::directory_iterator(from))
    if (e.is_regular_file()) env.copy(e.path(), to / e.path().filename());
}

}  // namespace

std::vector<ConversationResult> run_dev_set(table::Env& base_env, const fs::path& pristine, const fs::path& work,
                                            const std::vector<DevConversation>& set, bool explain) {
  const PlainStems stems;
  std::vector<ConversationResult> results;
  std::vector<std::vector<std::string>> sentence_stems;  // of every starter sentence
  std::vector<std::string> sentence_keys;               // their words, sorted (plain_stems.h)

  for (std::size_t k = 0; k < set.size(); ++k) {
    const fs::path folder = work / ("conversation-" + std::to_string(k + 1));
    // Conversations start ten minutes apart from nine in the morning.
    SteppingClockEnv env(base_env, 9 * 3600.0 + 600.0 * static_cast<double>(k));
    copy_base(env, pristine, folder);
    ConversationResult result{set[k].name, {}};
    {
      // The workspace lives in an inner block so that it is closed before its folder is removed.
      table::Workspace ws(env, folder);
      ProgramState st;
      ui::QuietPort ui;
      Context c{ws, st, ui, env};
      GainLedger ledger;
      // Set before start_up, so a gain reported there is booked too. The turn number is read at
      // each gain, not when the hook is made.
      if (explain)
        st.on_weight_gain = [&ledger, &st](const WeightGain& g) { ledger.add(static_cast<int>(st.NOMFR), g); };
      app::start_up(c);
      // Must run before the first phrase, while the store holds only starter sentences. Later
      // conversations begin from the same base and reuse the lists.
      if (sentence_stems.empty()) {
        for (const std::string& s : stored_sentences(c)) {
          const std::string utf8 = text::cp866_to_utf8(s);
          sentence_stems.push_back(stems.content_stems(utf8));
          sentence_keys.push_back(same_words_key(utf8));
        }
        // Only the keys are sorted. sentence_stems must keep the sentence order, because
        // explain_turn derives sentence numbers from its positions.
        std::sort(sentence_keys.begin(), sentence_keys.end());
      }

      std::vector<std::string> said;
      for (const DevPhrase& p : set[k].phrases) {
        const std::string prepared = app::prepare_phrase(p.text);
        const Answer answer = OTVETVORNA(c, prepared);

        TurnResult turn;
        turn.phrase = text::cp1251_to_utf8(p.text);
        turn.answer = text::cp1251_to_utf8(shown_sentence(answer));
        // Points into result.turns and is valid only until the push_back at the end of this pass;
        // the first phrase has no previous one.
        const std::string* previous = result.turns.empty() ? nullptr : &result.turns.back().phrase;
        turn.judgement = judge_turn(stems, turn.phrase, turn.answer, previous);
        const std::vector<std::string> phrase_stems = stems.content_stems(turn.phrase);
        const auto sharing = std::count_if(sentence_stems.begin(), sentence_stems.end(), [&](const auto& s) {
          return PlainStems::agreeing(phrase_stems, s) > 0;
        });
        // The share of starter sentences with at least one stem of the phrase, which is the chance
        // that a blind draw would touch the topic: 50 of 1000 give 0.05.
        turn.random_share = sentence_stems.empty() ? 0.0 : static_cast<double>(sharing) / sentence_stems.size();
        turn.repeated = std::any_of(said.begin(), said.end(),
                                    [&](const std::string& earlier) { return restates(stems, turn.answer, earlier); });
        turn.variant = answer.form == Answer::Form::kWrapped;
        turn.phrase_stored =
            std::binary_search(sentence_keys.begin(), sentence_keys.end(), same_words_key(turn.phrase));
        if (explain && turn.judgement.links == 1)
          turn.why = explain_turn(c, stems, sentence_stems, ledger, turn.phrase, prepared);
        // Added only after the repeat test, or the answer would be compared with itself. The list
        // starts empty for each conversation, so repeats across conversations do not count here.
        said.push_back(turn.answer);
        result.turns.push_back(std::move(turn));
      }
    }
    // With an error code, a folder that cannot be deleted does not throw and the results so far
    // are kept.
    std::error_code ec;
    fs::remove_all(folder, ec);
    results.push_back(std::move(result));
  }
  return results;
}

}  // namespace vorna::quality
