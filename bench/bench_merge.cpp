// The maintainer's merge at the scale the exports reach (real Russian text,
// real_text_corpus.h):
//
//   Merge/accept_all
//       100 archives SENDME*.ZIP of 500 sentences each, 30 % of every
//       archive repeated from the sentences of the other archives (so a
//       third of what is offered is a twin), merged into the starter base as
//       `vorna --merge --base DIR ARCHIVE... --accept-all` does (run_merge).
//       Counters: lines_per_s (sentences offered per second of the whole
//       run: reading, sorting and learning), learned, twins (offered
//       sentences sorted out as repeated or already in the base),
//       peak_rss_MB (the peak resident memory from the start of the merge,
//       the text and the harness included), rss_before_MB.
//   TwinCheck
//       on the merged base: the twin index of a fresh run read from the
//       files (load_ms for all its sentences), then the check of every
//       offered sentence (key and lookup, ns_per_check): the price a learned
//       sentence pays for the rule.
//   TextImport
//       the same 50,000 lines as one FRAZ.TXT into the starter base, opened
//       exclusively: lines_per_s, the rate the merge is held against.
//
// Needs the Debian package fortunes-ru; without it the program says so and
// exits 0 with no figures.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdio>
#include <fstream>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/merge_command.h"
#include "base/knowledge_base.h"
#include "base/program_state.h"
#include "base/remind.h"
#include "base/sentence_twins.h"
#include "exchange/exchange.h"
#include "exchange/zip_archive.h"
#include "process_figures.h"
#include "real_text_corpus.h"
#include "starter/open_base.h"
#include "starter/starter_base.h"
#include "table/create_table.h"
#include "table/posix_env.h"
#include "table/tests/temp_folder.h"
#include "table/workspace.h"
#include "text/codepage.h"
#include "text/window_text.h"
#include "ui/quiet_port.h"

namespace vorna::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kArchives = 100;
constexpr int kPerArchive = 500;
constexpr double kRepeated = 0.30;

struct Offer {
  std::vector<std::vector<std::string>> archives;  // window text
  std::size_t distinct = 0;
};

const Offer& offer() {
  static const Offer o = [] {
    Offer out;
    const RealText text = read_real_text();
    if (text.sentences.empty()) return out;
    const int fresh_each = kPerArchive - static_cast<int>(kPerArchive * kRepeated);
    std::mt19937 rng(2029);
    std::size_t next = 0;
    std::vector<std::string> given;  // offered by earlier archives
    for (int a = 0; a < kArchives; ++a) {
      std::vector<std::string> archive;
      for (int i = 0; i < fresh_each; ++i) archive.push_back(text.sentences[next++ % text.sentences.size()]);
      for (int i = fresh_each; i < kPerArchive; ++i) {
        // The first archive repeats its own; the others repeat earlier ones.
        const auto& from = given.empty() ? archive : given;
        archive.push_back(from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)]);
      }
      given.insert(given.end(), archive.begin(), archive.begin() + fresh_each);
      out.archives.push_back(std::move(archive));
    }
    out.distinct = std::min(next, text.sentences.size());
    std::fprintf(stderr, "real text: %zu distinct sentences; %d archives x %d, %zu distinct offered\n",
                 text.sentences.size(), kArchives, kPerArchive, out.distinct);
    return out;
  }();
  return o;
}

// An export archive as another copy makes it: NSENTNEW.DIA (NSENT's layout)
// and SENTNEW, bodies stored plain.
std::string archive_bytes(table::Env& env, const fs::path& scratch, const std::vector<std::string>& sentences) {
  const fs::path table_file = scratch / "NSENTNEW.DIA";
  fs::remove(table_file);
  table::create_table(env, table_file, {{"NPOZ", 'N', 10, 0}, {"KOLISP", 'N', 1, 0}});
  std::string bodies;
  {
    table::Workspace ws(env, scratch);
    ws.set_exclusive(true);
    ws.open_table("NSENTNEW.DIA");
    for (const std::string& s : sentences) {
      bodies += text::cp1251_to_cp866(s);
      ws.append_blank();
      ws.put("NPOZ", static_cast<table::Number>(bodies.size()));
      ws.unlock();
    }
    ws.close_all();
  }
  std::ifstream in(table_file, std::ios::binary);
  std::stringstream dia;
  dia << in.rdbuf();
  return exchange::build_zip({{"NSENTNEW.DIA", dia.str()}, {"SENTNEW", bodies}});
}

// The starter base, written once and copied for every run.
const fs::path& starter_base(table::Env& env) {
  static table::testing::TempFolder keep;
  static const fs::path folder = [&] {
    const fs::path f = keep.path() / "starter";
    fs::create_directories(f);
    ui::QuietPort quiet;
    write_starter_base(env, f, quiet);
    return f;
  }();
  return folder;
}

void copy_base(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from)) fs::copy_file(e.path(), to / e.path().filename());
}

void Merge(benchmark::State& state) {
  if (offer().archives.empty()) {
    state.SkipWithError("fortunes-ru is not installed");
    return;
  }
  table::PosixEnv env;
  table::testing::TempFolder temp;
  app::CommandLine line;
  line.action = app::CommandLine::Action::kMerge;
  line.accept_all = true;
  for (int a = 0; a < kArchives; ++a) {
    const fs::path p = temp.path() / ("SENDME" + std::to_string(a) + ".ZIP");
    std::ofstream(p, std::ios::binary) << archive_bytes(env, temp.path(), offer().archives[a]);
    line.archives.push_back(p);
  }
  const fs::path& starter = starter_base(env);
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path base = temp.path() / "base";
    fs::remove_all(base);
    copy_base(starter, base);
    const double rss_before = status_megabytes("VmRSS:");
    reset_peak_memory();
    state.ResumeTiming();
    const double t0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    std::ostringstream out, err;
    const int status = app::run_merge(env, base, line, out, err, false);
    const double seconds = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - t0;
    state.PauseTiming();
    if (status != 0) state.SkipWithError(("merge failed: " + err.str()).c_str());
    std::fprintf(stderr, "%s", out.str().c_str());
    state.counters["lines_per_s"] = kArchives * kPerArchive / seconds;
    state.counters["cpu_s"] = seconds;
    state.counters["peak_rss_MB"] = status_megabytes("VmHWM:");
    state.counters["rss_before_MB"] = rss_before;
    state.ResumeTiming();
  }
}
BENCHMARK(Merge)->Name("Merge/accept_all")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The twin check alone, on the starter base with every distinct offered
// sentence learned (what the merge leaves).
void TwinCheck(benchmark::State& state) {
  if (offer().archives.empty()) {
    state.SkipWithError("fortunes-ru is not installed");
    return;
  }
  table::PosixEnv env;
  table::testing::TempFolder temp;
  const fs::path base = temp.path() / "base";
  copy_base(starter_base(env), base);
  {
    // Every offered sentence learned through the text import's step.
    table::Workspace ws(env, base);
    ProgramState st;
    ui::QuietPort quiet;
    Context c{ws, st, quiet, env};
    open_base_for_engine(c);
    TextImportMode mode(st);
    for (const auto& archive : offer().archives)
      for (const std::string& s : archive) learn_text_line(c, s);
    ws.close_all();
  }
  for (auto _ : state) {
    table::Workspace ws(env, base);
    ProgramState st;
    ui::QuietPort quiet;
    Context c{ws, st, quiet, env};
    open_base_for_engine(c);
    const double t0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    st.twins.holds(c, "");  // reads every sentence of the base
    const double t1 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    long checks = 0, found = 0;
    for (const auto& archive : offer().archives)
      for (const std::string& s : archive) {
        found += st.twins.holds(c, twin_key(s)) ? 1 : 0;
        ++checks;
      }
    const double t2 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    state.counters["sentences"] = static_cast<double>(st.twins.known());
    state.counters["load_ms"] = (t1 - t0) * 1e3;
    state.counters["ns_per_check"] = (t2 - t1) * 1e9 / static_cast<double>(checks);
    state.counters["found_share"] = static_cast<double>(found) / static_cast<double>(checks);
    ws.close_all();
  }
}
BENCHMARK(TwinCheck)->Iterations(1)->Unit(benchmark::kMillisecond);

// The exclusive text import of the same lines, for comparison.
void TextImport(benchmark::State& state) {
  if (offer().archives.empty()) {
    state.SkipWithError("fortunes-ru is not installed");
    return;
  }
  table::PosixEnv env;
  table::testing::TempFolder temp;
  std::string fraz;
  for (const auto& archive : offer().archives)
    for (const std::string& s : archive) (fraz += s) += "\r\n";
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path base = temp.path() / "base";
    fs::remove_all(base);
    copy_base(starter_base(env), base);
    std::ofstream(base / "FRAZ.TXT", std::ios::binary) << fraz;
    table::Workspace ws(env, base);
    ProgramState st;
    ui::QuietPort quiet(ui::QuietPort::kYes);
    Context c{ws, st, quiet, env};
    open_base_for_engine(c);
    state.ResumeTiming();
    const double t0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    OBEDT(c);
    const double seconds = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - t0;
    state.counters["lines_per_s"] = kArchives * kPerArchive / seconds;
    state.counters["cpu_s"] = seconds;
  }
}
BENCHMARK(TextImport)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace vorna::bench

BENCHMARK_MAIN();
