// vorna_quality [--phrases FILE] [--verbose] [--keep] [--set FIELD=VALUE]...
//
// Measures how a newcomer's conversations go on a fresh starter base: writes
// the base into a temporary folder, runs every conversation of the
// development set through the engine (quality_run.h) and prints, for each
// conversation and in total:
//   on topic   answers that share a content-word stem with the phrase or with
//              one of its triad associations (topic_measure.h);
//   random     the same share for an answer drawn at random from the base
//              (the expectation over every stored sentence);
//   repeats    answers given twice in one conversation;
//   persona    answers that break VORNA's voice: the masculine first person
//              (POLFRAZ "1М") or an empty answer.
// --set overrides a CONST setting of the starter base for this run only, to
// try weights without touching data/starter/const.tsv.
// Exit status: 0, or 1 when an answer was repeated or broke the persona (the
// topic figure is reported, never judged), 2 when the run could not be made.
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
#include "base/table/posix_env.h"
#include "base/table/workspace.h"
#include "quality/dev_set.h"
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

struct Totals {
  long turns = 0, on_topic = 0, repeats = 0, persona = 0, variants = 0;
  double random = 0;  // sum of the per-turn shares
  void add(const TurnResult& t) {
    ++turns;
    on_topic += !t.shared.empty();
    repeats += t.repeated;
    persona += t.persona_break;
    variants += t.variant;
    random += t.random_share;
  }
};

void print_row(const std::string& name, const Totals& t) {
  std::cout << pad(name, 28) << ' ' << pad(std::to_string(t.turns), 5) << ' '
            << pad(std::to_string(t.on_topic), 4) << percent(t.turns ? double(t.on_topic) / t.turns : 0) << "  "
            << percent(t.turns ? t.random / t.turns : 0) << "  " << pad(std::to_string(t.repeats), 7) << ' '
            << pad(std::to_string(t.persona), 7) << ' ' << t.variants << '\n';
}

struct Options {
  fs::path phrases = VORNA_DEV_SET;
  bool verbose = false;
  bool keep = false;
  std::vector<Setting> settings;  // --set, CP866
};

bool parse_options(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--phrases" && i + 1 < argc) o.phrases = argv[++i];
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
  std::ifstream in(o.phrases, std::ios::binary);
  if (!in) throw std::runtime_error(o.phrases.string() + ": cannot be read");
  std::ostringstream all;
  all << in.rdbuf();
  const std::vector<DevConversation> set = parse_dev_set(all.str(), o.phrases.string());

  std::string pattern = (fs::temp_directory_path() / "vorna-quality-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder in " + fs::temp_directory_path().string());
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
  if (o.verbose) {
    for (const ConversationResult& r : results) {
      std::cout << "# " << r.name << '\n';
      for (const TurnResult& t : r.turns) {
        std::cout << "  > " << t.phrase << "\n    " << t.answer << "\n    ["
                  << (t.shared.empty() ? "off topic" : "on topic: " + t.shared)
                  << (t.repeated ? ", REPEATED" : "") << (t.persona_break ? ", PERSONA BROKEN" : "")
                  << (t.variant ? ", runner-up shown" : "") << "]\n";
      }
    }
    std::cout << '\n';
  }

  std::cout << pad("conversation", 28) << " turns on topic      random    repeats persona variants\n";
  Totals total;
  for (const ConversationResult& r : results) {
    Totals t;
    for (const TurnResult& turn : r.turns) {
      t.add(turn);
      total.add(turn);
    }
    print_row(r.name, t);
  }
  print_row("total", total);
  std::cout << "\ntopic following " << percent(total.turns ? double(total.on_topic) / total.turns : 0)
            << " (answers at random: " << percent(total.turns ? total.random / total.turns : 0) << ")\n";

  if (o.keep) std::cout << "the starter base is kept in " << pristine.string() << '\n';
  else fs::remove_all(work);

  if (total.repeats > 0 || total.persona > 0) {
    std::cout << "FAILED: " << total.repeats << " repeated answer(s), " << total.persona
              << " answer(s) out of character\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse_options(argc, argv, o)) {
    std::cerr << "usage: vorna_quality [--phrases FILE] [--verbose] [--keep] [--set FIELD=VALUE]...\n";
    return 2;
  }
  try {
    return measure(o);
  } catch (const std::exception& e) {
    std::cerr << "vorna_quality: " << e.what() << '\n';
    return 2;
  }
}
