// vorna_quality [--phrases FILE] [--limits FILE] [--transcripts FILE] [--verbose] [--why] [--keep]
//               [--courtesy] [--set FIELD=VALUE]...
//
// Measures how a newcomer's conversations go on a fresh starter base: writes
// the base into a temporary folder, runs every conversation of the
// development set through the engine (quality_run.h), judges every answer with
// the tool's own plain stems (turn_judgement.h) and prints, for each
// conversation and in total:
//   topic      answers that share a content stem with the phrase;
//   1 word     answers linked to the phrase by one content stem only;
//   echo       answers that say the phrase again or hand its question back;
//   q answ     questions answered with a statement, of the questions;
//   lag        answers that share more with the previous phrase than with
//              this one, of the turns after the first;
//   across     answers given in another conversation of the set as well;
//   repeats    answers given twice in one conversation, or near copies of an
//              earlier answer of it (most of their stems the earlier one's);
//   persona    answers that break VORNA's voice (masculine "я", or empty);
// then the same for each kind of conversation (the name's part before "-":
// her, feelings, goodbye), and, in total, the topic share of an answer drawn at random from the base
// and the number of dev-set phrases that stand word for word in the base.
// --limits names the figures a run must keep (figures.h); --transcripts
// writes every conversation as plain text. --set overrides a CONST setting of
// the starter base for this run only, to try weights without touching
// data/starter/const.tsv. --why explains every single-word answer (why.h):
// whether the phrase had one stem, the base no sentence sharing two, or such
// a sentence lost, and then from which weights; and the 30 stems that most
// often are the one stem a single-word answer shares with its phrase.
// --courtesy also plays every greeting, thanks and goodbye of the set at turns
// 1, 5, 10, 15 and 20 after other phrases of the set (courtesy.h) and prints
// the share met by kind and turn.
// Exit status: 0, or 1 when a limit is broken, 2 when the run could not be made.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/schema.h"
#include "table/posix_env.h"
#include "table/workspace.h"
#include "quality/courtesy.h"
#include "quality/dev_set.h"
#include "quality/figures.h"
#include "quality/plain_stems.h"
#include "quality/quality_run.h"
#include "starter/starter_base.h"
#include "text/codepage.h"
#include "ui/quiet_port.h"

namespace {

namespace fs = std::filesystem;
using namespace vorna;
using namespace vorna::quality;

// Pads UTF-8 text to `width` characters (not bytes).
std::string pad(const std::string& utf8, std::size_t width) {
  std::size_t chars = 0;
  for (const char ch : utf8)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++chars;
  return utf8 + std::string(chars < width ? width - chars : 0, ' ');
}

std::string percent(double share) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%5.1f %%", 100.0 * share);
  return buf;
}

std::string share(long part, long whole) { return percent(whole > 0 ? double(part) / whole : 0); }

void print_header() {
  std::cout << pad("conversation", 24) << " turns   topic   1 word     echo   q answ      lag   across"
            << " repeats persona\n";
}

void print_row(const std::string& name, const Figures& f) {
  std::cout << pad(name, 24) << ' ' << pad(std::to_string(f.turns), 5) << share(f.on_topic, f.turns) << ' '
            << share(f.single_word, f.turns) << ' ' << share(f.echo, f.turns) << ' '
            << share(f.answered, f.questions) << ' ' << share(f.lag, f.lag_turns) << ' '
            << share(f.shared_across, f.turns) << ' ' << pad(std::to_string(f.repeats), 7) << ' '
            << f.persona << '\n';
}

void write_transcripts(const fs::path& file, const std::vector<ConversationResult>& results) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error(file.string() + ": cannot be written");
  for (const ConversationResult& r : results) {
    out << "=== " << r.name << " ===\n";
    for (const TurnResult& t : r.turns) out << "Человек: " << t.phrase << "\nVORNA: " << t.answer << '\n';
    out << '\n';
  }
  if (!out.flush()) throw std::runtime_error(file.string() + ": writing failed");
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot be read");
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

struct Options {
  fs::path phrases = VORNA_DEV_SET;
  fs::path limits;       // none: nothing is judged
  fs::path transcripts;  // none: not written
  bool verbose = false;
  bool why = false;
  bool keep = false;
  bool courtesy = false;
  std::vector<Setting> settings;  // --set, CP866
};

bool parse_options(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--phrases" && i + 1 < argc) o.phrases = argv[++i];
    else if (a == "--limits" && i + 1 < argc) o.limits = argv[++i];
    else if (a == "--transcripts" && i + 1 < argc) o.transcripts = argv[++i];
    else if (a == "--verbose") o.verbose = true;
    else if (a == "--why") o.why = true;
    else if (a == "--keep") o.keep = true;
    else if (a == "--courtesy") o.courtesy = true;
    else if (a == "--set" && i + 1 < argc && std::string(argv[i + 1]).find('=') != std::string::npos) {
      const std::string set = argv[++i];
      const std::size_t eq = set.find('=');
      o.settings.emplace_back(set.substr(0, eq), text::utf8_to_cp866(set.substr(eq + 1)));
    }
    else return false;
  }
  return true;
}

std::string parts_line(const WeightParts& p) {
  std::string s = std::to_string(p.total()) + " =";
  for (int k = 0; k < kParts; ++k)
    if (p.part[k] != 0) s += std::string(" ") + part_name(k) + " " + std::to_string(p.part[k]);
  return s;
}

// This phrase's gains of one sentence, summed by entry: ENTRY +weight (xN
// when several prefixes or lists reached it), "*" marking an association or
// cue word rather than a word of the phrase.
std::string gains_line(const std::vector<Gain>& gains) {
  std::vector<std::pair<std::string, std::pair<long long, int>>> by_entry;
  for (const Gain& g : gains) {
    const std::string name = text::cp866_to_utf8(g.entry) + (g.whole_word ? "" : "*") + "/" +
                             std::to_string(g.entry_weight) + (g.use_count ? " used" : "");
    auto it = std::find_if(by_entry.begin(), by_entry.end(), [&](const auto& e) { return e.first == name; });
    if (it == by_entry.end()) by_entry.push_back({name, {g.weight, 1}});
    else it->second.first += g.weight, ++it->second.second;
  }
  std::string s;
  for (const auto& [name, w] : by_entry)
    s += " " + name + " +" + std::to_string(w.first) + (w.second > 1 ? " x" + std::to_string(w.second) : "");
  return s.empty() ? " nothing" : s;
}

void print_why(const std::vector<ConversationResult>& results) {
  static const char* case_names[] = {"one stem", "no sentence", "lost"};
  long cases[3] = {0, 0, 0};
  long ahead_this_turn = 0;  // lost turns whose two-stem sentence gained more from the phrase itself
  const auto this_turn = [](const WeightParts& p) {
    return p.total() - p.part[kCarriedPhrases] - p.part[kCarriedAnswers];
  };
  std::vector<std::pair<std::string, long>> causes;
  std::vector<std::pair<std::string, long>> deciding;  // the stem a single-word answer shares, how often
  const PlainStems stems;
  for (const ConversationResult& r : results) {
    std::cout << "# " << r.name << '\n';
    for (const TurnResult& t : r.turns) {
      if (!t.why) continue;
      const WhyTurn& w = *t.why;
      const int kind = static_cast<int>(w.kind);
      const std::vector<std::string> answer_stems = stems.content_stems(t.answer);
      for (const std::string& stem : stems.content_stems(t.phrase)) {
        if (PlainStems::agreeing({stem}, answer_stems) == 0) continue;
        const std::string word = text::cp866_to_utf8(stem);
        auto it = std::find_if(deciding.begin(), deciding.end(), [&](const auto& d) { return d.first == word; });
        if (it == deciding.end()) deciding.emplace_back(word, 1);
        else ++it->second;
      }
      ++cases[kind];
      std::cout << "  > " << t.phrase << "\n    " << t.answer << "\n    [" << case_names[kind] << ", "
                << t.judgement.phrase_stems << " stems, " << w.two_stem_sentences << " sentences share 2+, "
                << w.two_stem_in_play << " in play]";
      if (w.kind != WhyCase::kLost) {
        std::cout << '\n';
        continue;
      }
      const std::string cause = cause_name(w.cause);
      auto it = std::find_if(causes.begin(), causes.end(), [&](const auto& c) { return c.first == cause; });
      if (it == causes.end()) causes.emplace_back(cause, 1);
      else ++it->second;
      std::cout << " cause: " << cause << "\n      winner #" << w.winner.number << ": " << parts_line(w.winner.parts)
                << "\n        this phrase:" << gains_line(w.winner.this_phrase) << '\n';
      if (w.candidate.number > 0 && this_turn(w.candidate.parts) > this_turn(w.winner.parts)) ++ahead_this_turn;
      if (w.candidate.number > 0)
        std::cout << "      best two-stem #" << w.candidate.number << " [" << w.candidate.shared
                  << " shared] " << w.candidate.text << "\n        " << parts_line(w.candidate.parts)
                  << "\n        this phrase:" << gains_line(w.candidate.this_phrase) << '\n';
    }
  }
  const long all = cases[0] + cases[1] + cases[2];
  std::cout << "\nsingle-word answers " << all << ": one stem " << cases[0] << ", no sentence " << cases[1]
            << ", lost " << cases[2] << " (of which " << ahead_this_turn
            << " would win on this phrase's weight alone)\ncauses of the lost:";
  std::sort(causes.begin(), causes.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [cause, n] : causes) std::cout << ' ' << cause << ' ' << n << ';';
  std::stable_sort(deciding.begin(), deciding.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::cout << "\nstems that most often decide a single-word answer alone:";
  for (std::size_t i = 0; i < deciding.size() && i < 30; ++i)
    std::cout << ' ' << deciding[i].first << ' ' << deciding[i].second << ';';
  std::cout << "\n\n";
}

int measure(const Options& o) {
  const std::vector<DevConversation> set = parse_dev_set(read_file(o.phrases), o.phrases.string());
  const std::vector<Limit> limits =
      o.limits.empty() ? std::vector<Limit>{} : parse_limits(read_file(o.limits), o.limits.string());

  std::string pattern = (fs::temp_directory_path() / "vorna-quality-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("cannot make a temporary folder in " + fs::temp_directory_path().string());
  const fs::path work = pattern;
  const fs::path pristine = work / "starter";

  table::PosixEnv env;
  ui::QuietPort quiet;
  const auto start = std::chrono::steady_clock::now();
  write_starter_base(env, pristine, quiet);
  const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!o.settings.empty()) {
    table::Workspace ws(env, pristine);
    write_const_settings(ws, o.settings);
  }
  const std::vector<ConversationResult> results = run_dev_set(env, pristine, work, set, o.why);

  std::cout << "starter base written and indexed in " << static_cast<long>(took) << " ms\n"
            << "development set: " << o.phrases.string() << "\n\n";
  if (!o.transcripts.empty()) write_transcripts(o.transcripts, results);
  if (o.verbose) {
    for (const ConversationResult& r : results) {
      std::cout << "# " << r.name << '\n';
      for (const TurnResult& t : r.turns) {
        const TurnJudgement& j = t.judgement;
        std::cout << "  > " << t.phrase << "\n    " << t.answer << "\n    [" << j.links << " of " << j.phrase_stems << " shared"
                  << (j.echo ? ", ECHO" : "")
                  << (j.question ? (j.answered ? ", question answered" : ", QUESTION NOT ANSWERED") : "")
                  << (j.lag ? ", LAG" : "") << (t.repeated ? ", REPEATED" : "")
                  << (j.persona_break ? ", PERSONA BROKEN" : "") << (t.variant ? ", runner-up shown" : "")
                  << (t.phrase_stored ? ", phrase stored in the base" : "") << "]\n";
      }
    }
    std::cout << '\n';
  }

  if (o.why) print_why(results);
  print_header();
  for (std::size_t k = 0; k < results.size(); ++k) print_row(results[k].name, tally(results, static_cast<int>(k)));
  for (const std::string& kind : conversation_kinds(results)) print_row("kind " + kind, tally_kind(results, kind));
  const Figures total = tally(results);
  print_row("total", total);
  std::cout << "\nanswers at random on topic "
            << percent(total.turns ? total.random / total.turns : 0) << "; runner-up shown " << total.variants
            << "; dev-set phrases stored in the base " << total.stored_phrases << '\n';

  if (o.courtesy) {
    const std::vector<ConversationResult> late = run_dev_set(env, pristine, work, courtesy_conversations(set));
    if (o.verbose)
      for (const ConversationResult& r : late) {
        const TurnResult& t = r.turns.back();
        std::cout << "# " << r.name << (courtesy_met(courtesy_kinds(t.phrase), t.answer) ? " met" : " NOT MET")
                  << "\n  > " << t.phrase << "\n    " << t.answer << '\n';
      }
    std::cout << "\ngreetings, thanks and goodbyes met at turn:";
    std::string kind;
    long played = 0, met = 0;
    for (const CourtesyTally& t : tally_courtesy(late)) {
      if (t.kind != kind) std::cout << '\n' << pad(kind = t.kind, 10);
      std::cout << ' ' << t.turn << ':' << share(t.met, t.played) << " of " << t.played << ';';
      played += t.played, met += t.met;
    }
    std::cout << "\nall turns, all kinds: " << share(met, played) << " of " << played << '\n';
  }

  if (o.keep) std::cout << "the starter base is kept in " << pristine.string() << '\n';
  else fs::remove_all(work);

  const std::string broken = broken_limits(total, limits);
  if (!broken.empty()) {
    std::cout << "FAILED, limits of " << o.limits.string() << " broken:\n" << broken;
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse_options(argc, argv, o)) {
    std::cerr << "usage: vorna_quality [--phrases FILE] [--limits FILE] [--transcripts FILE] [--verbose] [--why] [--keep]"
                 " [--courtesy] [--set FIELD=VALUE]...\n";
    return 2;
  }
  try {
    return measure(o);
  } catch (const std::exception& e) {
    std::cerr << "vorna_quality: " << e.what() << '\n';
    return 2;
  }
}
