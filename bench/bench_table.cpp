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
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/table/create_table.h"
#include "base/table/posix_env.h"
#include "base/table/workspace.h"

namespace {

using vorna::table::Workspace;

constexpr int kRecords = 100'000;
constexpr unsigned kKeyWidth = 20;

class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorna-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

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

void new_table(Workspace& ws) {
  vorna::table::create_table(ws.env(), ws.path_of("BENCH.DIA"), {{"KEY", 'C', kKeyWidth, 0}});
  ws.open_table("BENCH.DIA");
}

void fill(Workspace& ws) {
  for (const auto& k : keys()) {
    ws.append_blank();
    ws.put("KEY", k);
  }
  ws.unlock();
}

void Append(benchmark::State& state) {
  const bool exclusive = state.range(0) != 0;
  Folder dir;
  vorna::table::PosixEnv env;
  Workspace ws(env, dir.path());
  ws.set_exclusive(exclusive);
  new_table(ws);
  ws.create_index("BENCH.NTX", "KEY");
  std::size_t i = 0;
  for (auto _ : state) {
    if (!ws.append_blank()) state.SkipWithError("append refused");
    ws.put("KEY", keys()[i++ % keys().size()]);
  }
  ws.close_all();
}

void Seek(benchmark::State& state) {
  const bool exclusive = state.range(0) != 0;
  Folder dir;
  vorna::table::PosixEnv env;
  Workspace ws(env, dir.path());
  ws.set_exclusive(exclusive);
  new_table(ws);
  fill(ws);
  ws.create_index("BENCH.NTX", "KEY");
  std::size_t i = 0;
  for (auto _ : state) {
    ws.seek(keys()[i++ % keys().size()]);
    if (!ws.found()) state.SkipWithError("key not found");
  }
}

void CreateIndex(benchmark::State& state) {
  const bool exclusive = state.range(0) != 0;
  Folder dir;
  vorna::table::PosixEnv env;
  Workspace ws(env, dir.path());
  ws.set_exclusive(exclusive);
  new_table(ws);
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
