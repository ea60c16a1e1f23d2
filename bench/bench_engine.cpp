// Turn latency of the dialogue engine: a user phrase in, the answer out,
// learning included, on the starter base (its word tables: endings,
// prefixes, homonyms, triads, word pairs, and its sentences) grown to about
// 60,000 sentences by 55,000 learned through DIFSENT (as the text import
// does). Each made-up word stem comes in several forms, so a stem gathers the
// sentences of many forms, as in real text.
//
// The base is built once into $VORNA_BENCH_CACHE (default: the temporary
// folder) and copied for every run, so runs start from the same state.
// Reports the median and 99th percentile over 200 turns and the memory of the
// process (resident now, and its peak, which includes building the base when
// this run had to build it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/knowledge_base.h"
#include "base/program_state.h"
#include "table/posix_env.h"
#include "table/tests/temp_folder.h"
#include "table/workspace.h"
#include "engine/engine.h"
#include "process_figures.h"
#include "starter/starter_base.h"
#include "text/codepage.h"
#include "ui/quiet_port.h"

namespace vorna {
namespace {

using text::operator""_866;

constexpr long kSentences = 55000;  // learned on top of the starter base
constexpr int kTurns = 200;

// Russian-looking word stems made of syllables, drawn with a Zipf-like law so
// that some stems are in thousands of sentences (long REFC chains) and most in
// few; each use takes one of several case endings.
class Corpus {
 public:
  explicit Corpus(unsigned seed) : rng_(seed) {
    const std::string consonants = "БВГДЗКЛМНПРСТФХЧШ"_866;
    const std::string vowels = "АЕИОУЯ"_866;
    std::mt19937 words_rng(1);
    while (words_.size() < 4000) {
      std::string w;
      const int syllables = 2 + static_cast<int>(words_rng() % 3);
      for (int s = 0; s < syllables; ++s) {
        w += consonants[words_rng() % consonants.size()];
        w += vowels[words_rng() % vowels.size()];
      }
      w += consonants[words_rng() % consonants.size()];
      words_.push_back(w);
    }
    short_words_ = {"И"_866, "В"_866, "НЕ"_866, "НА"_866, "С"_866, "ЧТО"_866};
    endings_ = {""_866, "А"_866, "У"_866, "Е"_866, "Ы"_866, "ОЙ"_866, "ОМ"_866, "АМИ"_866, "АХ"_866};
    std::vector<double> weights(words_.size());
    for (std::size_t r = 0; r < weights.size(); ++r) weights[r] = 1.0 / (static_cast<double>(r) + 10);
    zipf_ = std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
  }

  std::string sentence() {
    std::string s;
    const int n = 4 + static_cast<int>(rng_() % 5);
    for (int i = 0; i < n; ++i) {
      if (!s.empty()) s += ' ';
      if (rng_() % 4 == 0) {
        s += short_words_[rng_() % short_words_.size()];
      } else {
        s += words_[zipf_(rng_)];
        s += endings_[rng_() % endings_.size()];
      }
    }
    const unsigned end = rng_() % 10;
    s += end < 6 ? "." : end < 9 ? "?" : "!";
    return s;
  }

 private:
  std::mt19937 rng_;
  std::vector<std::string> words_, short_words_, endings_;
  std::discrete_distribution<std::size_t> zipf_;
};

// The program's state after start-up on an open base.
struct Session {
  table::PosixEnv env;
  table::Workspace ws;
  ProgramState st;
  ui::QuietPort ui{ui::QuietPort::kYes};
  Context c{ws, st, ui, env};

  explicit Session(const std::filesystem::path& folder) : ws(env, folder) {
    ws.set_soft_seek(true);
    OPENALL(c);
    derive_run_state(c);
  }
};

std::filesystem::path cached_base() {
  const char* dir = std::getenv("VORNA_BENCH_CACHE");
  const std::filesystem::path root = dir ? dir : std::filesystem::temp_directory_path();
  const std::filesystem::path folder = root / "vorna-bench-engine-60k-v2";
  if (std::filesystem::exists(folder / "CONST.DIA")) return folder;

  const std::filesystem::path building = root / "vorna-bench-engine-60k-v2.building";
  std::filesystem::remove_all(building);
  table::PosixEnv env;
  ui::QuietPort quiet{ui::QuietPort::kYes};
  write_starter_base(env, building, quiet);
  const auto start = std::chrono::steady_clock::now();
  {
    Session s(building);
    s.st.IDIAL = DialogueMode::kTextImport;
    Corpus corpus(42);
    for (long i = 0; i < kSentences; ++i) {
      s.st.SENTINMAL = corpus.sentence();
      DIFSENT(s.c, text::trim(s.st.SENTINMAL), Direction::kIncoming);
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "built the starter base and learned 55,000 sentences on it in %.1f s\n", seconds);
  std::filesystem::rename(building, folder);
  return folder;
}

void BM_Turn(benchmark::State& state) {
  const std::filesystem::path source = cached_base();
  const table::testing::TempFolder dir;
  const std::filesystem::path folder = dir / "base";
  std::filesystem::copy(source, folder, std::filesystem::copy_options::recursive);

  std::vector<double> ms;
  {
    Session s(folder);
    s.ws.select("REF");
    state.counters["ref_records"] = s.ws.reccount();
    s.ws.select("REFC");
    state.counters["refc_records"] = s.ws.reccount();
    OTVETVORNA(s.c, opening_request());
    Corpus corpus(7);
    for (auto _ : state) {
      const std::string phrase = corpus.sentence();
      const auto t0 = std::chrono::steady_clock::now();
      Answer a = OTVETVORNA(s.c, phrase);
      const auto t1 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(a);
      ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
  }
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) { return ms[static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1))]; };
  state.counters["median_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = ms.back();
  state.counters["rss_MB"] = bench::status_megabytes("VmRSS:");
  state.counters["peak_rss_MB"] = bench::status_megabytes("VmHWM:");
}
BENCHMARK(BM_Turn)->Iterations(kTurns)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorna

BENCHMARK_MAIN();
