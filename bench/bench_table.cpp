// The table layer on 100,000 records with one 20-character key field, with
// the table opened exclusively and shared:
//
//   Append/<mode>:      append_blank + put of the key, with the index open
//                       (time per record appended);
//   Seek/<mode>:        seek of every key in turn (time per seek);
//   CreateIndex/<mode>: building the index over the whole table
//                       (per_record: time per record).
//
// Files live in a fresh folder under $TMPDIR (or /tmp).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "table/create_table.h"
#include "table/posix_env.h"
#include "table/tests/temp_folder.h"
#include "table/workspace.h"

namespace {

using vorna::table::Workspace;

constexpr int kRecords = 100'000;
constexpr unsigned kKeyWidth = 20;

std::vector<std::string> random_keys(int n) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> letter('A', 'Z');
  std::vector<std::string> keys(n, std::string(kKeyWidth, ' '));
  for (auto& k : keys)
    for (auto& c : k) c = static_cast<char>(letter(rng));
  return keys;
}

const std::vector<std::string>& keys() {
  static const std::vector<std::string> k = random_keys(kRecords);
  return k;
}

// An empty table BENCH.DIA in a fresh folder, open in the sharing mode that
// the benchmark's argument names (1: exclusive, 0: shared).
struct BenchTable {
  explicit BenchTable(const benchmark::State& state) : ws(env, dir.path()) {
    ws.set_exclusive(state.range(0) != 0);
    vorna::table::create_table(env, ws.path_of("BENCH.DIA"), {{"KEY", 'C', kKeyWidth, 0}});
    ws.open_table("BENCH.DIA");
  }
  vorna::table::testing::TempFolder dir;
  vorna::table::PosixEnv env;
  Workspace ws;
};

void fill(Workspace& ws) {
  for (const auto& k : keys()) {
    ws.append_blank();
    ws.put("KEY", k);
  }
  ws.unlock();
}

void Append(benchmark::State& state) {
  BenchTable t(state);
  Workspace& ws = t.ws;
  ws.create_index("BENCH.NTX", "KEY");
  std::size_t i = 0;
  for (auto _ : state) {
    if (!ws.append_blank()) state.SkipWithError("append refused");
    ws.put("KEY", keys()[i++ % keys().size()]);
  }
  ws.close_all();
}

void Seek(benchmark::State& state) {
  BenchTable t(state);
  Workspace& ws = t.ws;
  fill(ws);
  ws.create_index("BENCH.NTX", "KEY");
  std::size_t i = 0;
  for (auto _ : state) {
    ws.seek(keys()[i++ % keys().size()]);
    if (!ws.found()) state.SkipWithError("key not found");
  }
}

void CreateIndex(benchmark::State& state) {
  BenchTable t(state);
  Workspace& ws = t.ws;
  fill(ws);
  for (auto _ : state) ws.create_index("BENCH.NTX", "KEY");
  state.counters["per_record"] = benchmark::Counter(
      kRecords, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void modes(benchmark::internal::Benchmark* b) {
  b->ArgName("exclusive")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK(Append)->Apply(modes)->Iterations(kRecords);
BENCHMARK(Seek)->Apply(modes)->Iterations(kRecords);
BENCHMARK(CreateIndex)->Apply(modes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
