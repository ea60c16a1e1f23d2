// vorna_quality [--phrases FILE] [--limits FILE] [--transcripts FILE] [--verbose] [--keep]
//               [--set FIELD=VALUE]...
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
//   repeats    answers given twice in one conversation;
//   persona    answers that break VORNA's voice (masculine "я", or empty);
// and, in total, the topic share of an answer drawn at random from the base
// and the number of dev-set phrases that stand word for word in the base.
// --limits names the figures a run must keep (figures.h); --transcripts
// writes every conversation as plain text. --set overrides a CONST setting of
// the starter base for this run only, to try weights without touching
// data/starter/const.tsv.
// Exit status: 0, or 1 when a limit is broken, 2 when the run could not be made.
#include <stdlib.h>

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
#include "quality/dev_set.h"
#include "quality/figures.h"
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
  bool keep = false;
  std::vector<Setting> settings;  // --set, CP866
};

bool parse_options(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--phrases" && i + 1 < argc) o.phrases = argv[++i];
    else if (a == "--limits" && i + 1 < argc) o.limits = argv[++i];
    else if (a == "--transcripts" && i + 1 < argc) o.transcripts = argv[++i];
    else if (a == "--verbose") o.verbose = true;
    else if (a == "--keep") o.keep = true;
    else if (a == "--set" && i + 1 < argc && std::string(argv[i + 1]).find('=') != std::string::npos) {
      const std::string set = argv[++i];
      const std::size_t eq = set.find('=');
      o.settings.emplace_back(set.substr(0, eq), text::utf8_to_cp866(set.substr(eq + 1)));
    }
    else return false;
  }
  return true;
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
  const std::vector<ConversationResult> results = run_dev_set(env, pristine, work, set);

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

  print_header();
  for (std::size_t k = 0; k < results.size(); ++k) print_row(results[k].name, tally(results, static_cast<int>(k)));
  const Figures total = tally(results);
  print_row("total", total);
  std::cout << "\nanswers at random on topic "
            << percent(total.turns ? total.random / total.turns : 0) << "; runner-up shown " << total.variants
            << "; dev-set phrases stored in the base " << total.stored_phrases << '\n';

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
    std::cerr << "usage: vorna_quality [--phrases FILE] [--limits FILE] [--transcripts FILE] [--verbose] [--keep]"
                 " [--set FIELD=VALUE]...\n";
    return 2;
  }
  try {
    return measure(o);
  } catch (const std::exception& e) {
    std::cerr << "vorna_quality: " << e.what() << '\n';
    return 2;
  }
}
