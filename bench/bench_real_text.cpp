// The program on bases grown from real Russian text (real_text_corpus.h):
//
//   Turn/starter:<0|1>/imported:<n>/shared:<0|1>/talk:<0|1>
//       phrases typed one after another through the scripted front end into
//       a conversation on a base grown by the text import: starter:1 from
//       the starter base (what --new-base writes: the base users have, its
//       word tables full) with 0, 10,000 or 50,000 imported sentences;
//       starter:0 from an empty base (no word list, endings, triads or pairs,
//       so a turn skips most of its analysis) with 2,000, 20,000 or 60,000.
//       Exclusive (CONST INET "НЕТ") or shared ("ДА"). talk:0 types 200
//       held-out fortunes, talk:1 the conversational phrases of
//       conversational_phrases.txt (questions, feelings, short replies), over
//       again to 200. The turn routine runs as the window runs it (spelling
//       question answered Yes). Counters: CPU time of the turn (p50_ms,
//       p99_ms, mean_ms, max_ms), wall time (wall_p50_ms, wall_p99_ms), the
//       base's sentences, peak_rss_MB (the process's peak resident memory
//       from the opening of the base to the last turn) and rss_before_MB
//       (what was resident before the base was opened: the text and the
//       harness, which the program itself does not hold).
//   TextImport/starter:<0|1>/shared:<0|1>
//       the same 20,000 sentences imported by the text import into the
//       starter base (starter:1, twice: a third time would fill the base)
//       or an empty one (starter:0, three times): lines
//       per CPU second of each pass (pass1/2/3_lines_per_s), per wall second
//       (pass1/2/3_wall_lines_per_s) and the last pass against the first.
//   AppendWithIndex/exclusive:<0|1>/unlock:<0|1>
//       the table layer (exclusive:0 is the shared append): append_blank + put of a 20-character key with one
//       index open, as bench_table's Append; with unlock:1 each record is
//       also unlocked (committed) before the next append, as a program that
//       appends one record at a time does; per record, the writes
//       (write_at + truncate), the lock and unlock calls, and the time.
//
// The bases are grown by the text import, once, into $VORNA_BENCH_CACHE (or
// the temporary folder) under a name made from the text and what they start
// from, and copied for every run. The name does not follow the code: after a change to what the
// import stores, remove the folder (its path is printed) to grow them anew. The 200 phrases are fortunes that no base holds. When there are
// fewer distinct sentences than the largest base needs, the base goes on
// with the sentences from the start again (reported on standard error).
//
// Needs the Debian package fortunes-ru (the other text packages are
// optional); without it the program says so and exits 0 with no figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/conversation.h"
#include "base/context.h"
#include "base/knowledge_base.h"
#include "base/new_base.h"
#include "base/program_state.h"
#include "base/schema.h"
#include "starter/starter_base.h"
#include "table/create_table.h"
#include "table/posix_env.h"
#include "table/tests/temp_folder.h"
#include "table/tests/typing_clock_env.h"
#include "table/workspace.h"
#include "exchange/exchange.h"
#include "process_figures.h"
#include "real_text_corpus.h"
#include "text/codepage.h"
#include "ui/quiet_port.h"
#include "ui/scripted/scripted_front_end.h"

namespace vorna::bench {
namespace {

namespace fs = std::filesystem;
using table::testing::TempFolder;
using table::testing::TypingClockEnv;
using text::operator""_866;

constexpr int kPhrases = 200;
constexpr long kImportLines = 20000;
// Sentences imported into each kind of base (see the top of the file).
constexpr long kEmptyBaseSizes[] = {2000, 20000, 60000};
constexpr long kStarterBaseSizes[] = {0, 10000, 50000};

// --- the text -------------------------------------------------------------

struct Corpus {
  std::vector<std::string> phrases;  // held out: in no base
  std::vector<std::string> pool;     // what the bases are grown from, in order
};

const Corpus& corpus() {
  static const Corpus c = [] {
    const RealText text = read_real_text();
    Corpus out;
    if (text.sentences.empty()) return out;
    const std::size_t step = std::max<std::size_t>(1, text.fortune_sentences / kPhrases);
    for (std::size_t i = 0; i < text.sentences.size(); ++i) {
      const bool held = i % step == step / 2 && i / step < static_cast<std::size_t>(kPhrases) &&
                        i < text.fortune_sentences;
      (held ? out.phrases : out.pool).push_back(text.sentences[i]);
    }
    std::fprintf(stderr, "real text: %zu distinct sentences (%zu held out as phrases)\n",
                 text.sentences.size(), out.phrases.size());
    for (const SourceReport& s : text.sources)
      std::fprintf(stderr, "  %-24s %-36s %s: %zu files, %zu new sentences\n", s.package.c_str(), s.folder.c_str(),
                   s.present ? "present" : "missing", s.files, s.sentences);
    const long largest = std::max(kEmptyBaseSizes[std::size(kEmptyBaseSizes) - 1],
                                  kStarterBaseSizes[std::size(kStarterBaseSizes) - 1]);
    if (static_cast<long>(out.pool.size()) < largest)
      std::fprintf(stderr, "  the %ld-sentence base repeats %ld of them (the pool holds %zu)\n", largest,
                   largest - static_cast<long>(out.pool.size()), out.pool.size());
    return out;
  }();
  return c;
}

// Lines first..first+count of the pool, over again from its start when it runs out.
std::string fraz_txt(long first, long count) {
  const auto& pool = corpus().pool;
  std::string out;
  for (long i = first; i < first + count; ++i) (out += pool[static_cast<std::size_t>(i) % pool.size()]) += "\r\n";
  return out;
}

std::uint64_t text_digest() {
  std::uint64_t h = 1469598103934665603ull;
  for (const auto* list : {&corpus().phrases, &corpus().pool})
    for (const std::string& s : *list)
      for (const char ch : s + '\n') h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
  return h;
}

// The conversational phrases (window text), one a line in the file beside
// this one; empty when it cannot be read.
const std::vector<std::string>& talk_phrases() {
  static const std::vector<std::string> phrases = [] {
    std::vector<std::string> out;
    std::ifstream in(VORNA_BENCH_TALK_FILE);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.push_back(text::utf8_to_cp1251(line));
    return out;
  }();
  return phrases;
}

// --- the OS seam ----------------------------------------------------------

// Counts what the table layer asks of the files: writes (and truncations),
// lock calls and unlock calls.
class CountingEnv final : public table::Env {
 public:
  struct Counts {
    long writes = 0, locks = 0, unlocks = 0;
  };
  Counts counts;

  std::unique_ptr<table::File> open(const fs::path& p, table::OpenMode m) override {
    return std::make_unique<CountingFile>(files_.open(p, m), counts);
  }
  bool exists(const fs::path& p) override { return files_.exists(p); }
  bool remove(const fs::path& p) override { return files_.remove(p); }
  void copy(const fs::path& from, const fs::path& to) override { files_.copy(from, to); }
  void rename(const fs::path& from, const fs::path& to) override {
    ++counts.writes;
    files_.rename(from, to);
  }
  table::LocalTime now() override { return files_.now(); }

 private:
  class CountingFile final : public table::File {
   public:
    CountingFile(std::unique_ptr<table::File> inner, Counts& counts) : inner_(std::move(inner)), counts_(counts) {}
    std::size_t read_at(std::uint64_t offset, void* buf, std::size_t n) override { return inner_->read_at(offset, buf, n); }
    void write_at(std::uint64_t offset, const void* buf, std::size_t n) override {
      ++counts_.writes;
      inner_->write_at(offset, buf, n);
    }
    std::uint64_t size() override { return inner_->size(); }
    void truncate(std::uint64_t size) override {
      ++counts_.writes;
      inner_->truncate(size);
    }
    bool lock(std::uint64_t start, std::uint64_t len, table::LockKind kind, bool wait) override {
      ++counts_.locks;
      return inner_->lock(start, len, kind, wait);
    }
    void unlock(std::uint64_t start, std::uint64_t len) override {
      ++counts_.unlocks;
      inner_->unlock(start, len);
    }
    void sync() override { inner_->sync(); }
    bool lock_whole_file(table::LockKind kind) override { return inner_->lock_whole_file(kind); }

   private:
    std::unique_ptr<table::File> inner_;
    Counts& counts_;
  };
  table::PosixEnv files_;
};

// --- bases ----------------------------------------------------------------

void set_sharing(table::Env& env, const fs::path& folder, bool shared) {
  table::Workspace ws(env, folder);
  write_const_settings(ws, {{"INET", shared ? "ДА"_866 : "НЕТ"_866}});
}

void fresh_base(table::Env& env, const fs::path& folder, bool starter) {
  if (!starter) return create_empty_base(env, folder);
  ui::QuietPort ui{ui::QuietPort::kYes};
  write_starter_base(env, folder, ui);
}

struct Seconds {
  double cpu = 0, wall = 0;
};

// Imports `lines` (CP1251, CR LF) by the text import as the menu starts it;
// returns the seconds it took.
Seconds import_text(table::Env& env, const fs::path& folder, const std::string& lines) {
  std::ofstream(folder / "FRAZ.TXT", std::ios::binary).write(lines.data(), static_cast<std::streamsize>(lines.size()));
  table::Workspace ws(env, folder);
  ProgramState st;
  ui::QuietPort ui{ui::QuietPort::kYes};
  Context c{ws, st, ui, env};
  ws.set_soft_seek(true);
  OPENALL(c);
  derive_run_state(c);
  const double t0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID), w0 = cpu_seconds(CLOCK_MONOTONIC);
  if (OBEDT(c) != ExchangeOutcome::EndProgram) throw std::runtime_error("the text import did not finish in " + folder.string());
  const double t1 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID), w1 = cpu_seconds(CLOCK_MONOTONIC);
  fs::remove(folder / "FRAZ.TXT");
  return {t1 - t0, w1 - w0};
}

long stored_sentences(table::Env& env, const fs::path& folder) {
  table::Workspace ws(env, folder);
  ws.open_table("NSENT.DIA");
  return static_cast<long>(ws.reccount());
}

// The base of `size` imported sentences, grown once from the starter base or
// an empty one and kept in the cache.
fs::path cached_base(bool starter, long size) {
  const char* dir = std::getenv("VORNA_BENCH_CACHE");
  char name[64];
  std::snprintf(name, sizeof name, "vorna-bench-real-%s-v1-%016llx", starter ? "starter" : "empty",
                static_cast<unsigned long long>(text_digest()));
  const fs::path root = fs::path(dir ? dir : fs::temp_directory_path().string()) / name;
  const fs::path folder = root / std::to_string(size);
  if (fs::exists(folder / "CONST.DIA")) {
    std::fprintf(stderr, "base of %ld lines: %s (kept from an earlier run)\n", size, folder.c_str());
    return folder;
  }

  table::PosixEnv env;
  const fs::path building = root / "building";
  fs::remove_all(building);
  fs::create_directories(root);
  fresh_base(env, building, starter);
  long grown = 0;
  for (const long step : starter ? std::span<const long>(kStarterBaseSizes) : std::span<const long>(kEmptyBaseSizes)) {
    const fs::path done = root / std::to_string(step);
    if (fs::exists(done / "CONST.DIA")) {
      fs::remove_all(building);
      fs::copy(done, building, fs::copy_options::recursive);
    } else {
      if (step > grown) {
        const double s = import_text(env, building, fraz_txt(grown, step - grown)).cpu;
        std::fprintf(stderr, "grew the base by %ld to %ld imported sentences in %.1f s of CPU\n", step - grown, step, s);
      }
      fs::remove_all(root / "copying");
      fs::copy(building, root / "copying", fs::copy_options::recursive);
      fs::rename(root / "copying", done);
    }
    grown = step;
    if (step == size) break;
  }
  fs::remove_all(building);
  return folder;
}

// --- benchmarks -----------------------------------------------------------

void Turn(benchmark::State& state) {
  const bool starter = state.range(0) != 0;
  const long size = state.range(1);
  const bool shared = state.range(2) != 0;
  const std::vector<std::string>& phrases = state.range(3) != 0 ? talk_phrases() : corpus().phrases;
  if (phrases.empty()) return state.SkipWithError("no phrases (" VORNA_BENCH_TALK_FILE " unreadable?)");
  const fs::path source = cached_base(starter, size);
  const TempFolder dir;
  const fs::path folder = dir / "base";
  fs::copy(source, folder, fs::copy_options::recursive);
  // 14/03/2024 from ten in the morning, 13.37 s a reading: the same draws every run.
  TypingClockEnv env({2024, 3, 14}, 10 * 3600.0, 13.37);
  set_sharing(env, folder, shared);
  state.counters["sentences"] = static_cast<double>(stored_sentences(env, folder));

  std::vector<double> ms, wall_ms;
  reset_peak_memory();
  state.counters["rss_before_MB"] = status_megabytes("VmRSS:");  // the text and the harness
  {
    ui::ScriptedFrontEnd ui;
    ui.default_answer = true;  // the spelling question
    app::Conversation conversation(env, folder, ui);
    ui.transcript = conversation.start();
    if (!conversation.state().IESTIND) conversation.tick();
    std::size_t next = 0;
    for (auto _ : state) {
      const std::string& phrase = phrases[next++ % phrases.size()];
      const double t0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID), w0 = cpu_seconds(CLOCK_MONOTONIC);
      ui.type(conversation, phrase);
      ms.push_back((cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - t0) * 1000.0);
      wall_ms.push_back((cpu_seconds(CLOCK_MONOTONIC) - w0) * 1000.0);
    }
  }
  state.counters["peak_rss_MB"] = status_megabytes("VmHWM:");
  std::sort(ms.begin(), ms.end());
  std::sort(wall_ms.begin(), wall_ms.end());
  auto at_of = [](const std::vector<double>& v, double q) {
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
  };
  auto at = [&](double q) { return at_of(ms, q); };
  state.counters["wall_p50_ms"] = at_of(wall_ms, 0.5);
  state.counters["wall_p99_ms"] = at_of(wall_ms, 0.99);
  double sum = 0;
  for (double m : ms) sum += m;
  state.counters["p50_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
  state.counters["mean_ms"] = sum / static_cast<double>(ms.size());
  state.counters["max_ms"] = ms.back();
}

void TextImport(benchmark::State& state) {
  const bool starter = state.range(0) != 0;
  const bool shared = state.range(1) != 0;
  const std::string lines = fraz_txt(0, kImportLines);
  table::PosixEnv env;
  for (auto _ : state) {
    const TempFolder dir;
    state.PauseTiming();
    fresh_base(env, dir.path(), starter);
    state.ResumeTiming();
    set_sharing(env, dir.path(), shared);
    // A third pass would take the starter base past the most sentences a
    // base can hold: there the import stops at the full base.
    const int passes = starter ? 2 : 3;
    Seconds pass[3];
    for (int p = 0; p < passes; ++p) pass[p] = import_text(env, dir.path(), lines);
    for (int p = 0; p < passes; ++p) {
      const std::string name = "pass" + std::to_string(p + 1);
      state.counters[name + "_lines_per_s"] = static_cast<double>(kImportLines) / pass[p].cpu;
      state.counters[name + "_wall_lines_per_s"] = static_cast<double>(kImportLines) / pass[p].wall;
    }
    state.counters["pass" + std::to_string(passes) + "_vs_pass1"] = pass[0].cpu / pass[passes - 1].cpu;
    state.counters["sentences"] = static_cast<double>(stored_sentences(env, dir.path()));
  }
}

void AppendWithIndex(benchmark::State& state) {
  constexpr unsigned kKeyWidth = 20;
  const TempFolder dir;
  CountingEnv env;
  table::Workspace ws(env, dir.path());
  ws.set_exclusive(state.range(0) != 0);
  table::create_table(env, ws.path_of("BENCH.DIA"), {{"KEY", 'C', kKeyWidth, 0}});
  ws.open_table("BENCH.DIA");
  ws.create_index("BENCH.NTX", "KEY");
  std::mt19937 rng(12345);
  std::vector<std::string> keys(4096, std::string(kKeyWidth, ' '));
  for (auto& k : keys)
    for (auto& c : k) c = static_cast<char>('A' + rng() % 26);

  const CountingEnv::Counts before = env.counts;
  std::size_t i = 0;
  const bool unlock_each = state.range(1) != 0;
  for (auto _ : state) {
    if (!ws.append_blank()) state.SkipWithError("append refused");
    ws.put("KEY", keys[i++ % keys.size()]);
    if (unlock_each) ws.unlock();
  }
  ws.unlock();  // the last record's commit belongs to its cost
  const double n = static_cast<double>(state.iterations());
  const CountingEnv::Counts& after = env.counts;
  state.counters["writes_per_record"] = static_cast<double>(after.writes - before.writes) / n;
  state.counters["locks_per_record"] = static_cast<double>(after.locks - before.locks) / n;
  state.counters["unlocks_per_record"] = static_cast<double>(after.unlocks - before.unlocks) / n;
  state.counters["lock_calls_per_record"] =
      static_cast<double>(after.locks + after.unlocks - before.locks - before.unlocks) / n;
}

void turn_sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"starter", "imported", "shared", "talk"});
  for (const int starter : {1, 0})
    for (const long size : starter ? std::span<const long>(kStarterBaseSizes) : std::span<const long>(kEmptyBaseSizes))
      for (const int shared : {0, 1})
        for (const int talk : {0, 1}) b->Args({starter, size, shared, talk});
}

BENCHMARK(Turn)->Apply(turn_sizes)->Iterations(kPhrases)->Unit(benchmark::kMillisecond);
BENCHMARK(TextImport)
    ->ArgNames({"starter", "shared"})
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(AppendWithIndex)
    ->ArgNames({"exclusive", "unlock"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(100000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
}  // namespace vorna::bench

int main(int argc, char** argv) {
  if (vorna::bench::corpus().pool.empty()) {
    std::printf("bench_real_text: no Russian text in %s: install the Debian package %s "
                "(scripts/setup-debian.sh does) to run these benchmarks. No figures.\n",
                vorna::bench::kFortuneFolder, vorna::bench::kFortunePackage);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
