// Base exchange: the text import of a large FRAZ.TXT into a fresh base, and
// the export of many new sentences.
//
//   TextImport/N: N lines of 40-120 characters (Zipf-distributed words)
//     learned by OBEDT into a fresh base; lines_per_s is the import rate,
//     peak_rss_MB the process's peak resident memory afterwards. 5,000 lines
//     for a quick look, 50,000 for the figure that counts.
//   Export/10000: PZIP of 10,000 new sentences (the archive written and the
//     mark moved); sentences_per_s is the export rate.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/knowledge_base.h"
#include "base/new_base.h"
#include "base/schema.h"
#include "base/sentence_store.h"
#include "table/posix_env.h"
#include "table/tests/temp_folder.h"
#include "exchange/exchange.h"
#include "text/codepage.h"
#include "ui/quiet_port.h"

namespace {

using namespace vorna;

using table::testing::TempFolder;

// A conversation run on a base folder, opened as start-up opens it.
struct Run {
  explicit Run(table::Env& env, const std::filesystem::path& folder)
      : ws(env, folder), c{ws, st, ui, env} {
    ws.set_soft_seek(true);
    OPENALL(c);
    derive_run_state(c);
  }
  table::Workspace ws;
  ProgramState st;
  ui::QuietPort ui{ui::QuietPort::kYes};
  Context c;
};

// Deterministic lines of Russian-looking words, 40-120 characters each, in
// CP1251. Words follow a Zipf law over a 20,000-word vocabulary (60 common
// words first, then words built from syllables), as running text does: a few
// words are in very many sentences, most in few. The length of a word's
// reference list, which the learning walks, depends on exactly that.
std::string phrase_file(long lines) {
  static const char* const kCommon[] = {
      "я", "ты", "мы", "они", "сегодня", "вчера", "завтра", "погода", "хорошая", "плохая", "думаю",
      "знаю", "люблю", "книгу", "музыку", "город", "дорога", "домой", "работа", "друзья", "вечером",
      "утром", "кошка", "собака", "читать", "писать", "говорить", "почему", "когда", "где", "очень",
      "немного", "всегда", "никогда", "интересно", "странно", "весело", "грустно", "море", "лес",
      "солнце", "дождь", "снег", "зима", "лето", "весна", "осень", "время", "жизнь", "мечта",
      "компьютер", "программа", "разговор", "вопрос", "ответ", "история", "песня", "фильм", "чай", "кофе"};
  static const char* const kConsonants[] = {"б", "в", "г", "д", "ж", "з", "к", "л", "м", "н",
                                            "п", "р", "с", "т", "ф", "х", "ч", "ш"};
  static const char* const kVowels[] = {"а", "о", "у", "е", "и", "ы", "я"};
  constexpr std::size_t kVocabulary = 20000;
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };

  std::vector<std::string> words;
  for (const char* w : kCommon) words.push_back(text::utf8_to_cp1251(w));
  while (words.size() < kVocabulary) {
    std::string w;
    for (std::uint32_t n = 2 + next() % 3; n > 0; --n)
      w += std::string(kConsonants[next() % std::size(kConsonants)]) + kVowels[next() % std::size(kVowels)];
    words.push_back(text::utf8_to_cp1251(w));
  }
  std::vector<double> cumulative(kVocabulary);
  double sum = 0;
  for (std::size_t r = 0; r < kVocabulary; ++r) cumulative[r] = sum += 1.0 / static_cast<double>(r + 1);

  std::string out;
  for (long i = 0; i < lines; ++i) {
    const std::size_t target = 40 + next() % 81;
    std::string line;
    while (line.size() < target) {
      const double pick = sum * (next() / 4294967296.0);
      const auto rank = std::lower_bound(cumulative.begin(), cumulative.end(), pick) - cumulative.begin();
      if (!line.empty()) line += ' ';
      line += words[static_cast<std::size_t>(std::min<std::ptrdiff_t>(rank, kVocabulary - 1))];
    }
    line.resize(target);
    if (line.back() == ' ') line.back() = '.';
    out += line;
    out += "\r\n";
  }
  return out;
}

double peak_rss_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

void TextImport(benchmark::State& state) {
  const long lines = state.range(0);
  const std::string text = phrase_file(lines);
  table::PosixEnv env;
  for (auto _ : state) {
    state.PauseTiming();
    {
      TempFolder folder;
      create_empty_base(env, folder.path());
      std::ofstream(folder / "FRAZ.TXT", std::ios::binary)
          .write(text.data(), static_cast<std::streamsize>(text.size()));
      Run run(env, folder.path());
      state.ResumeTiming();

      if (OBEDT(run.c) != ExchangeOutcome::EndProgram) state.SkipWithError("the import did not finish");

      state.PauseTiming();
    }  // the run closes the base, then its folder goes
    state.ResumeTiming();
  }
  state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(TextImport)->Arg(5000)->Arg(50000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void Export(benchmark::State& state) {
  const long sentences = state.range(0);
  table::PosixEnv env;
  const TempFolder dir;
  const std::filesystem::path& folder = dir.path();
  create_empty_base(env, folder);
  {
    Run run(env, folder);
    const std::string body = text::utf8_to_cp866("ЭТО ОДНА ИЗ МНОГИХ НОВЫХ ФРАЗ ДЛЯ ЭКСПОРТА В АРХИВ");
    for (long i = 0; i < sentences; ++i) {
      if (!store_sentence(run.c, body + " " + std::to_string(i), false)) throw std::runtime_error("store failed");
      run.ws.select("NSENT");
      run.ws.unlock();
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    {
      table::Workspace ws(env, folder);
      write_const_settings(ws, {{"KOLSENT1", "0"}});
    }
    std::filesystem::remove(folder / "SENDME.ZIP");
    auto run = std::make_unique<Run>(env, folder);
    state.ResumeTiming();

    if (PZIP(run->c) != ExchangeOutcome::Finished) state.SkipWithError("the export did not finish");

    state.PauseTiming();
    run.reset();
    state.ResumeTiming();
  }
  state.counters["sentences_per_s"] =
      benchmark::Counter(static_cast<double>(sentences), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["archive_KB"] = static_cast<double>(std::filesystem::file_size(folder / "SENDME.ZIP")) / 1024.0;
}
BENCHMARK(Export)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
