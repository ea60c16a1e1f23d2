// Knowledge-base benchmarks: the maximum search over the weight table (once
// per answer) and the index rebuild of a base of 60,000 sentences.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "base/context.h"
#include "base/knowledge_base.h"
#include "base/new_base.h"
#include "base/program_state.h"
#include "base/remind.h"
#include "base/schema.h"
#include "base/sentence_store.h"
#include "table/posix_env.h"
#include "table/tests/temp_folder.h"
#include "table/workspace.h"
#include "base/weight_table.h"
#include "text/codepage.h"
#include "ui/quiet_port.h"

namespace vorna {
namespace {

// Weights as a conversation leaves them: mostly 0, some gained, some excluded.
void fill_conversation_weights(WeightTable& t) {
  // The fixed seed gives the same weights on every run, so timings of different builds compare the
  // same table.
  std::mt19937 rng(7);
  for (long s = 1; s <= t.entries(); ++s) {
    const unsigned r = rng() % 100;
    // One draw of 0 to 99 picks the case: 0 to 79 leaves weight 0, 80 to 94 takes a second draw
    // for a weight of 0 to 499, and 95 to 99 marks the sentence excluded.
    t.FSENTW(s, r < 80 ? 0 : r < 95 ? static_cast<long long>(rng() % 500) : WeightTable::kExcluded);
  }
}

void BM_FSENTMAX(benchmark::State& state) {
  WeightTable t;
  t.init(static_cast<long>(state.range(0)));
  if (state.range(1) == 1) fill_conversation_weights(t);
  int pbl = 0, pi = 0;
  // DoNotOptimize keeps the compiler from dropping a search whose result nobody reads.
  for (auto _ : state) benchmark::DoNotOptimize(t.FSENTMAX(pbl, pi));
  state.SetBytesProcessed(state.iterations() * t.entries() * static_cast<long>(sizeof(long long)));
  state.SetLabel(state.range(1) == 1 ? "conversation weights" : "all zero");
}
// The product gives four runs: both table sizes, each with weighted 0 and 1, which the function
// reads as range(0) and range(1).
BENCHMARK(BM_FSENTMAX)
    ->ArgsProduct({{65535, 1000000}, {0, 1}})
    ->ArgNames({"sentences", "weighted"})
    ->Unit(benchmark::kMicrosecond);

// A random upper-case CP866 word of 3..max letters.
std::string word(std::mt19937& rng, int max) {
  // The remainder runs from 0 to max - 3, so max 12 gives 3 to 12 letters; max must be at least 3,
  // or the divisor is no longer positive.
  std::string w(3 + rng() % static_cast<unsigned>(max - 2), ' ');
  // 0x80 to 0x9F are the 32 capitals А to Я in CP866, which lacks Ё in that run.
  for (char& c : w) c = static_cast<char>(0x80 + rng() % 32);
  return w;
}

// A synthetic base: 60,000 sentences, 20,000 reference words with chains of
// continuation records, and word tables of a realistic size.
struct BenchBase {
  // Declared before folder, which is initialised from it, and destroyed after it.
  table::testing::TempFolder dir;
  const std::filesystem::path folder = dir.path();
  table::PosixEnv env;

  BenchBase() {
    create_empty_base(env, folder);
    {
      table::Workspace ws(env, folder);
      write_const_settings(ws, {{"IZANJAT", text::utf8_to_cp866("Д")}});  // in use: SAMOOB closed
    }
    std::mt19937 rng(11);
    table::Workspace ws(env, folder);
    ws.set_exclusive(true);
    // Closes the table of the previous call, then appends count records; fields gets the record
    // number from 1 and fills the blank just appended.
    const auto fill = [&](const char* file, long count, auto&& fields) {
      ws.close_all();
      ws.open_table(file);
      for (long r = 1; r <= count; ++r) {
        ws.append_blank();
        fields(r);
      }
    };
    fill("NSENT.DIA", 60000, [&](long r) { ws.put("NPOZ", static_cast<table::Number>(r * 40)); });
    fill("REF.DIA", 20000, [&](long r) {
      ws.put("WORD", word(rng, 12));
      // The remainder plus 1 keeps sentence numbers within 1 to 60000: record 9000 refers to
      // sentences 9001 and 3001.
      ws.put("NSENT01", STRNSENT(1 + r % 60000));
      ws.put("NSENT02", STRNSENT(1 + (r * 7) % 60000));
      // Words 1 to 8000 each point to the REFC record of the same number, so this limit must match
      // the REFC count below; the rest get a blank link.
      ws.put("NREC", r <= 8000 ? STRNSENT(r) : std::string("  "));
    });
    fill("REFC.DIA", 8000, [&](long r) {
      // Slot names carry two digits, so slot 7 is NSENT07.
      for (int i = 1; i <= kRefcSlots; ++i)
        ws.put("NSENT" + std::string(i < 10 ? "0" : "") + std::to_string(i),
               STRNSENT(1 + (r * i) % 60000));
      ws.put("NREC", "  ");
    });
    fill("TRIAD.DIA", 6000, [&](long) {
      ws.put("WORDA", word(rng, 12));
      ws.put("WORDB", word(rng, 12));
      ws.put("WORDS", "A");
    });
    fill("WORDL.DIA", 4000, [&](long) { ws.put("WORD", word(rng, 10)); });
    fill("PARW.DIA", 500, [&](long) {
      ws.put("WORD1", word(rng, 8));
      ws.put("WORD2", word(rng, 8));
    });
    fill("OKON.DIA", 400, [&](long) { ws.put("OK", word(rng, 5)); });
    fill("OMON.DIA", 300, [&](long) { ws.put("WORD", word(rng, 10)); });
    fill("PRIST.DIA", 100, [&](long) { ws.put("PRIST", word(rng, 6)); });
  }
};

// The base is built once, outside the timed loop, and each iteration after the first rebuilds the
// indexes the one before it left.
void BM_REMIND(benchmark::State& state) {
  BenchBase base;
  table::Workspace ws(base.env, base.folder);
  ProgramState st;
  ui::QuietPort ui{ui::QuietPort::kYes};
  Context c{ws, st, ui, base.env};
  OPENALL(c);
  for (auto _ : state) REMIND(c);
  state.SetLabel("60,000 sentences, 20,000 REF, 8,000 REFC, 6,000 TRIAD");
}
// The count is fixed at five, so the library does not pick its own number of these long rebuilds.
BENCHMARK(BM_REMIND)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vorna
BENCHMARK_MAIN();
