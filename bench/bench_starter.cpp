// Writing the starter base, as `vorna --new-base` and the first run do:
// every table filled and indexed, every sentence learned through the text
// import. The whole of it should take well under 2 seconds.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "table/posix_env.h"
#include "table/tests/temp_folder.h"
#include "starter/starter_base.h"
#include "ui/quiet_port.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;

void BM_WriteStarterBase(benchmark::State& state) {
  const table::testing::TempFolder root;
  table::PosixEnv env;
  ui::QuietPort ui;
  const StarterContent& content = built_in_starter_content();  // built once, outside the timing
  long n = 0;
  for (auto _ : state) {
    const fs::path folder = root / std::to_string(++n);
    write_starter_base(env, folder, ui, content);
    state.PauseTiming();
    fs::remove_all(folder);
    state.ResumeTiming();
  }
  state.SetLabel(std::to_string(content.sentences.size()) + " sentences, " +
                 std::to_string(content.triads.size()) + " triads");
}
BENCHMARK(BM_WriteStarterBase)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorna

BENCHMARK_MAIN();
