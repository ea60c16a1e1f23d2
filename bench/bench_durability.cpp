// What flushing written files to the disk (fdatasync, at the close of each
// table, index and SENT written in the run) costs a conversation and an import.
//
//   TurnAndClose/1: one learned turn (OTVETVORNA) on a base of 2,000
//     sentences, then the base closed as the goodbye closes it; /0 the same
//     with the flush to disk left out. The difference is the flush's cost,
//     paid once per run at its close, not per turn.
//   TurnsWithoutClose/1: ten turns with the base staying open: no flush.
//   ImportAndClose/N/1: the text import of N lines (OBEDT, which closes the
//     base at its end); /0 without the flush.
//
//   build/bench/bench_durability --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/context.h"
#include "base/knowledge_base.h"
#include "base/new_base.h"
#include "base/sentence_store.h"
#include "table/posix_env.h"
#include "table/tests/temp_folder.h"
#include "engine/engine.h"
#include "exchange/exchange.h"
#include "text/codepage.h"
#include "ui/quiet_port.h"

namespace {

using namespace vorna;
using table::testing::TempFolder;

// The real files with the flush to disk left out: the figure to compare with.
class NoFlushEnv final : public table::Env {
 public:
  std::unique_ptr<table::File> open(const std::filesystem::path& p, table::OpenMode m) override {
    return std::make_unique<NoFlushFile>(files_.open(p, m));
  }
  bool exists(const std::filesystem::path& p) override { return files_.exists(p); }
  bool remove(const std::filesystem::path& p) override { return files_.remove(p); }
  void copy(const std::filesystem::path& f, const std::filesystem::path& t) override { files_.copy(f, t); }
  table::LocalTime now() override { return files_.now(); }

 private:
  class NoFlushFile final : public table::File {
   public:
    explicit NoFlushFile(std::unique_ptr<table::File> f) : f_(std::move(f)) {}
    std::size_t read_at(std::uint64_t o, void* b, std::size_t n) override { return f_->read_at(o, b, n); }
    void write_at(std::uint64_t o, const void* b, std::size_t n) override { f_->write_at(o, b, n); }
    std::uint64_t size() override { return f_->size(); }
    void truncate(std::uint64_t s) override { f_->truncate(s); }
    bool lock(std::uint64_t s, std::uint64_t l, table::LockKind k, bool w) override { return f_->lock(s, l, k, w); }
    void unlock(std::uint64_t s, std::uint64_t l) override { f_->unlock(s, l); }
    bool lock_whole_file(table::LockKind k) override { return f_->lock_whole_file(k); }
    void sync() override {}

   private:
    std::unique_ptr<table::File> f_;
  };
  table::PosixEnv files_;
};

struct Run {
  Run(table::Env& env, const std::filesystem::path& folder) : ws(env, folder), c{ws, st, ui, env} {
    ws.set_soft_seek(true);
    OPENALL(c);
    derive_run_state(c);
  }
  table::Workspace ws;
  ProgramState st;
  ui::QuietPort ui{ui::QuietPort::kYes};
  Context c;
};

std::string phrase(long i) {
  return text::utf8_to_cp866("СЕГОДНЯ МЫ ГОВОРИЛИ О ПОГОДЕ И О КНИГАХ НОМЕР ") + std::to_string(i);
}

// A base of `sentences` learned phrases in `folder`.
void grow(table::Env& env, const std::filesystem::path& folder, long sentences) {
  create_empty_base(env, folder);
  Run run(env, folder);
  for (long i = 0; i < sentences; ++i) OTVETVORNA(run.c, phrase(i));
}

void TurnAndClose(benchmark::State& state) {
  table::PosixEnv posix;
  NoFlushEnv no_flush;
  table::Env& env = state.range(0) ? static_cast<table::Env&>(posix) : no_flush;
  const TempFolder dir;
  grow(posix, dir.path(), 2000);
  long i = 100000;
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<Run>(env, dir.path());
    state.ResumeTiming();
    OTVETVORNA(run->c, phrase(++i));
    run.reset();
  }
}
BENCHMARK(TurnAndClose)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void TurnsWithoutClose(benchmark::State& state) {
  table::PosixEnv env;
  const TempFolder dir;
  grow(env, dir.path(), 2000);
  Run run(env, dir.path());
  long i = 200000;
  for (auto _ : state) OTVETVORNA(run.c, phrase(++i));
}
BENCHMARK(TurnsWithoutClose)->Unit(benchmark::kMillisecond)->UseRealTime();

void ImportAndClose(benchmark::State& state) {
  table::PosixEnv posix;
  NoFlushEnv no_flush;
  table::Env& env = state.range(1) ? static_cast<table::Env&>(posix) : no_flush;
  std::string text;
  for (long i = 0; i < state.range(0); ++i) text += text::cp866_to_cp1251(phrase(i)) + "\r\n";
  for (auto _ : state) {
    state.PauseTiming();
    {
      TempFolder folder;
      create_empty_base(posix, folder.path());
      std::ofstream(folder.path() / "FRAZ.TXT", std::ios::binary) << text;
      Run run(env, folder.path());
      state.ResumeTiming();
      if (OBEDT(run.c) != ExchangeOutcome::EndProgram) state.SkipWithError("the import did not finish");
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(ImportAndClose)->Args({2000, 0})->Args({2000, 1})->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
