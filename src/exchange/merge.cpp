/*
 * Merges sentences from other copies' archives into the open base in two passes. survey_merge
 * reads the archives one after another and gives each sentence a single kind, keeping the new ones
 * in MergeSurvey::fresh; learn_merged hands the chosen texts to DIFSENT and tallies the outcomes.
 * merge_archives joins the two with the user's review between them, and the sentence's position in
 * fresh ties its text, source and check mark together. Both passes put a sentence through
 * learned_form, so the survey judges the same form that is later learned.
 */
#include "exchange/merge.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <unordered_set>

#include "analysis/grammar.h"
#include "base/held_writes.h"
#include "base/sentence_store.h"
#include "base/sentence_twins.h"
#include "engine/engine.h"
#include "exchange/chosen_pair.h"
#include "exchange/exchange.h"
#include "exchange/import_common.h"
#include "exchange/held_words_port.h"
#include "text/codepage.h"
#include "text/window_text.h"

namespace vorna::exchange {
namespace {

using text::operator""_866;
using text::operator""_1251;

// As the text import: what a killed accept can lose, and how long another
// copy may wait on the word tables.
constexpr long kCheckpointTexts = 10000;
constexpr std::chrono::milliseconds kWordTablesKeptFor{2};

// What the base import stores for a shown sentence (CP866).
std::string learned_form(std::string_view window) {
  // Exactly one final period goes, and an ellipsis stays whole: "Да." becomes "Да", while "Да..."
  // keeps all three. The ending is tested after trimming, so spaces behind the period do not hide
  // it.
  std::string shown(text::trim(window));
  if (text::ends_with(shown, ".") && !text::ends_with(shown, "...")) shown.pop_back();
  return text::typed_phrase(shown);
}

// Restores IDIAL however the learning ends.
class BaseImportMode {
 public:
  explicit BaseImportMode(ProgramState& st) : st_(st), previous_(st.IDIAL) { st_.IDIAL = DialogueMode::kBaseImport; }
  ~BaseImportMode() { st_.IDIAL = previous_; }
  BaseImportMode(const BaseImportMode&) = delete;
  BaseImportMode& operator=(const BaseImportMode&) = delete;

 private:
  ProgramState& st_;
  DialogueMode previous_;
};

}  // namespace

// Each sentence of a readable archive is counted under one kind only, so the sum is the number of
// sentences read. An archive with a fault gives 0.
long MergeArchive::sentences() const {
  long n = 0;
  for (long k : counts) n += k;
  return n;
}

long MergeSurvey::total(MergeKind kind) const {
  long n = 0;
  for (const MergeArchive& a : archives) n += a.counts[static_cast<std::size_t>(kind)];
  return n;
}

bool MergeSurvey::all_read() const {
  for (const MergeArchive& a : archives)
    if (!a.fault.empty()) return false;
  return true;
}

MergeSurvey survey_merge(Context& c, const std::vector<std::filesystem::path>& sources) {
  static const std::string kMasculineFirstPerson = "1М"_866;
  MergeSurvey survey;
  std::unordered_set<std::string> offered;
  for (const std::filesystem::path& source : sources) {
    MergeArchive archive;
    archive.path = source;
    std::optional<ExchangePair> pair;
    std::string where;
    try {
      // On a PairError pair stays empty, the loop below does not run, and the archive is still
      // listed with its fault and zero counts.
      pair = read_chosen_pair(c, source, where);
    } catch (const PairError& e) {
      archive.fault = pair_refusal(e, where);
    }
    // Taken before the push_back below, so it is the place this archive will have. Unread archives
    // take a place too, which keeps the indexes in step with the sources.
    const int index = static_cast<int>(survey.archives.size());
    for (long n = 1; pair && n <= pair->size(); ++n) {
      const auto count = [&](MergeKind kind) { ++archive.counts[static_cast<std::size_t>(kind)]; };
      if (pair->holds_zero(n)) {
        count(MergeKind::kNotLearnable);
        continue;
      }
      std::string shown = sentence_for_pane(*pair, n);
      const std::string learned = learned_form(shown);
      const std::string key = twin_key_of_stored(learned);
      // The first matching test decides the kind, so the order matters. A sentence the base holds
      // never enters offered. One on the stop list does: met in three archives, it counts once as
      // kStopWord and twice as kRepeated.
      if (key.empty() || !text::cp866_has_letter(learned)) {
        count(MergeKind::kNotLearnable);
      } else if (c.st.twins.holds(c, key)) {
        count(MergeKind::kInBase);
      } else if (!offered.insert(key).second) {
        count(MergeKind::kRepeated);
      } else if (c.st.stop_list.holds(learned)) {
        count(MergeKind::kStopWord);
      } else if (POLFRAZ(c.st, learned) == kMasculineFirstPerson) {
        count(MergeKind::kNotLearnable);
      } else {
        count(MergeKind::kNew);
        survey.fresh.push_back({std::move(shown), index});
      }
    }
    survey.archives.push_back(std::move(archive));
    c.ui.progress(static_cast<long>(survey.archives.size()), static_cast<long>(sources.size()));
  }
  return survey;
}

MergeLearned learn_merged(Context& c, const std::vector<std::string>& texts,
                          const std::function<bool(long done, long total)>& keep_going) {
  MergeLearned r;
  // Nothing can be stored, so all the counts come back zero and keep_going is not asked.
  if (!c.st.sent_writable) return r;
  const long total = static_cast<long>(texts.size());
  BaseImportMode mode(c.st);
  // As the text import: the writes held in memory between checkpoints on a
  // base opened exclusively, the word tables kept taken across texts.
  HeldWrites held(c);
  {
    // The inner block makes the hold on the word tables end before held.end() runs.
    table::Workspace::KeepHolds keep(c.ws, kWordTablesKeptFor);
    HeldWordsPort port(c.ui, keep);
    // The same workspace, state and environment as c; only the port differs, so calls DIFSENT
    // makes to the user interface go through HeldWordsPort.
    Context per_text{c.ws, c.st, port, c.env};
    long done = 0;
    // 1000 texts give a question every 5 texts. Below 400 the quotient is 0 or 1 and each text is
    // followed by one, because the step is never less than 1.
    const long ask_every = std::max(1L, total / 200);
    long next_ask = ask_every;
    for (const std::string& text : texts) {
      const std::string learned = learned_form(text);
      // A blank text is not handed over but still counts in done, so progress reaches total.
      if (!text::trim(learned).empty()) {
        c.st.SENTINMAL = learned;
        // Made anew for each text, so LASTSENT and refusal below can only speak of this one.
        AnalysisState analysis;
        DIFSENT(per_text, learned, Direction::kIncoming, &analysis);
        ++r.handed;
        // The text that met the ceiling is counted in handed and in none of the four outcomes. The
        // break leaves the later texts untried, and held.end() still runs.
        if (analysis.refusal == AnalysisState::Refusal::kBaseFull) {
          r.base_full = true;
          break;
        }
        if (analysis.LASTSENT > 0) ++r.learned;
        else if (analysis.refusal == AnalysisState::Refusal::kTwin) ++r.twins;
        else if (analysis.refusal == AnalysisState::Refusal::kStopWord) ++r.stopped;
        else ++r.refused;
      }
      if (++done % kCheckpointTexts == 0) held.checkpoint();
      // The front end is asked some two hundred times over the whole list
      // (it may redraw each time), the word tables let go first.
      if (done < next_ask && done != total) continue;
      next_ask = done + ask_every;
      keep.let_go();
      if (!keep_going(done, total)) {
        // A no after the last text is not an interruption, since nothing was left to learn.
        r.interrupted = done < total;
        break;
      }
    }
  }
  // Reached when the list ends, the base is full or the user stops, so what was learned up to then
  // is finished the same way in each case.
  held.end();
  return r;
}

ExchangeOutcome merge_archives(Context& c) {
  static const std::string kStatus = "Идет слияние архивов других копий VORNA. Подождите, пожалуйста."_1251;
  ui::FileRequest request;
  request.title = "Слияние архивов: выберите архивы SENDME*.ZIP других копий"_1251;
  request.question = "Слить архив SENDME.ZIP из папки с программой VORNA с базой?"_1251;
  request.folder = c.ws.folder();
  request.file_name = "SENDME.ZIP";
  request.patterns = {"SENDME*.ZIP", "*.ZIP"};
  const std::vector<std::filesystem::path> chosen = c.ui.choose_files(request);
  if (chosen.empty()) return ExchangeOutcome::Cancelled;
  // Asked only after files were picked, so Cancelled still means that none was chosen.
  if (!c.st.sent_writable) {
    c.ui.info(no_place_to_learn(c));
    return ExchangeOutcome::Returned;
  }
  c.ui.cursor_wait();
  c.ui.set_status(kStatus);
  const MergeSurvey survey = survey_merge(c, chosen);
  c.ui.cursor_arrow();
  if (survey.fresh.empty()) {
    c.ui.info(survey_table(survey) + "\r\n"_1251 + "Новых фраз нет: база не изменена."_1251);
    return_to_conversation(c.st, c.ui);
    return ExchangeOutcome::Returned;
  }

  ui::SentenceReview review;
  review.title = "Слияние архивов: новые фразы"_1251;
  review.summary = survey_table(survey);
  review.question = "Выучить все новые фразы ("_1251 + std::to_string(survey.fresh.size()) + ")?"_1251;
  // The list has room for the archive's name; the summary gives whole paths.
  for (const MergeArchive& a : survey.archives) review.sources.push_back(text::utf8_to_cp1251(a.path.filename().string()));
  review.sentences.reserve(survey.fresh.size());
  review.source_of.reserve(survey.fresh.size());
  // s.archive indexes survey.archives, and review.sources was filled from that same list, unread
  // archives included, so the number serves unchanged as an index into the sources.
  for (const MergeSentence& s : survey.fresh) {
    review.sentences.push_back(s.text);
    review.source_of.push_back(s.archive);
  }
  const std::optional<std::vector<bool>> checked = c.ui.review_sentences(review);
  if (!checked) {
    return_to_conversation(c.st, c.ui);
    return ExchangeOutcome::Returned;
  }
  std::vector<std::string> texts;
  // The check marks go by position in fresh. If fewer marks than sentences come back, the
  // sentences without one count as unchecked.
  for (std::size_t i = 0; i < survey.fresh.size() && i < checked->size(); ++i)
    if ((*checked)[i]) texts.push_back(survey.fresh[i].text);

  c.ui.cursor_wait();
  const MergeLearned learned =
      learn_merged(c, texts, [&](long done, long total) { return c.ui.progress_or_stop(done, total); });
  c.ui.cursor_arrow();
  c.ui.info(learned_summary(learned));
  // Runs even when every sentence was unchecked: the summary then shows 0 learned and the program
  // still ends its run.
  c.ws.close_all();
  return ExchangeOutcome::EndProgram;
}

std::string survey_table(const MergeSurvey& survey) {
  const auto counts_line = [](const std::array<long, kMergeKinds>& k) {
    // The positions follow the order of MergeKind, so reordering that enum would put the numbers
    // under the wrong words.
    return "новых "_1251 + std::to_string(k[0]) + ", уже в базе "_1251 + std::to_string(k[1]) +
           ", повторов "_1251 + std::to_string(k[2]) + ", со словами из стоп-списка "_1251 +
           std::to_string(k[3]) + ", не выучиваемых "_1251 + std::to_string(k[4]);
  };
  std::string out;
  std::array<long, kMergeKinds> all{};
  for (const MergeArchive& a : survey.archives) {
    out += shown_path(a.path) + ": "_1251;
    if (!a.fault.empty()) {
      out += "не прочитан. "_1251 + a.fault + "\r\n";
      // Skips the totals as well, which therefore cover only the archives that were read.
      continue;
    }
    out += "фраз "_1251 + std::to_string(a.sentences()) + ": "_1251 + counts_line(a.counts) + "\r\n";
    for (std::size_t k = 0; k < kMergeKinds; ++k) all[k] += a.counts[k];
  }
  long read = 0;
  for (const MergeArchive& a : survey.archives) read += a.fault.empty() ? 1 : 0;
  out += "Всего: архивов прочитано "_1251 + std::to_string(read) + " из "_1251 +
         std::to_string(survey.archives.size()) + "; "_1251 + counts_line(all) + ".";
  return out;
}

std::string learned_summary(const MergeLearned& r) {
  // The learned count is shown even when it is 0; the other outcomes appear only when they
  // occurred.
  std::string out = "Выучено новых фраз: "_1251 + std::to_string(r.learned);
  if (r.twins > 0) out += "; уже были в базе: "_1251 + std::to_string(r.twins);
  if (r.stopped > 0) out += "; со словами из стоп-списка: "_1251 + std::to_string(r.stopped);
  if (r.refused > 0) out += "; не выучены по правилам обучения: "_1251 + std::to_string(r.refused);
  out += ".";
  if (r.base_full)
    out += " База знаний заполнена: в ней "_1251 + std::to_string(kSentenceCeiling) +
           " фраз, остальные не выучены."_1251;
  if (r.interrupted) out += " Слияние остановлено; выученное сохранено."_1251;
  return out;
}

}  // namespace vorna::exchange
