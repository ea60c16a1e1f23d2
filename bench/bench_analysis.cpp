// Analysis of one 255-character phrase of 30 words against a synthetic base
// of 20,000 triads, 2,000 word pairs and 500 endings: the spelling check, the
// phrase gender, and for every word its ending and its triad and pair walk
// (what the sentence analysis does per word before the reference weighting).
// The cost is the indexed seeks per word; the figure to watch is the time
// per phrase word.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "analysis/associations.h"
#include "analysis/grammar.h"
#include "analysis/spelling.h"
#include "analysis/tests/fixture_base.h"
#include "analysis/words.h"
#include "text/codepage.h"

namespace vorna {
namespace {

using testing::FixtureBase;
using testing::FixtureRows;

constexpr int kTriads = 20000, kPairs = 2000, kEndings = 500;
constexpr int kVocabulary = 6000, kListedWords = 300, kHomonyms = 200, kReferences = 3000;
constexpr int kPhraseWords = 30;
constexpr std::size_t kPhraseLength = 255;

// Russian-looking words (UTF-8) of consonant-vowel syllables, from a fixed seed.
class WordMaker {
 public:
  std::string word(int syllables) {
    static const std::vector<std::string> consonants = {"Б", "В", "Г", "Д", "Ж", "З", "К", "Л", "М",
                                                        "Н", "П", "Р", "С", "Т", "Ф", "Х", "Ч", "Ш"};
    static const std::vector<std::string> vowels = {"А", "Е", "И", "О", "У", "Ы", "Я"};
    std::string w;
    for (int i = 0; i < syllables; ++i) w += pick(consonants) + pick(vowels);
    if (coin(2)) w += pick(consonants);
    return w;
  }
  template <class T>
  const T& pick(const std::vector<T>& v) { return v[rng_() % v.size()]; }
  bool coin(int one_in) { return rng_() % one_in == 0; }
  std::size_t below(std::size_t n) { return rng_() % n; }

 private:
  std::mt19937 rng_{20260101};
};

// Letters of a UTF-8 Cyrillic word (two bytes each).
std::size_t letters(const std::string& utf8) { return utf8.size() / 2; }

struct Synthetic {
  FixtureRows rows;
  std::string phrase;  // CP866
};

Synthetic make_synthetic() {
  WordMaker make;
  std::vector<std::string> vocabulary;
  for (int i = 0; i < kVocabulary; ++i) vocabulary.push_back(make.word(2 + static_cast<int>(make.below(3))));

  Synthetic s;
  const std::vector<std::string> relations = {"А", "В", "О", "Ф", "Н", "Б", "Д"};
  for (int i = 0; i < kTriads; ++i) {
    s.rows.triad.push_back({make.pick(vocabulary), make.pick(relations), make.pick(vocabulary)});
  }
  for (int i = 0; i < kPairs; ++i) {
    s.rows.parw.push_back(
        {make.pick(vocabulary), make.pick(vocabulary), make.pick(vocabulary), make.pick(vocabulary)});
  }
  const std::vector<std::string> classes = {"СУ", "ГЛ", "ПР"};
  for (int i = 0; i < kEndings; ++i) {
    const std::string& w = make.pick(vocabulary);
    const std::size_t n = 2 + make.below(4);
    const std::size_t keep = std::min(n, letters(w));
    s.rows.okon.push_back({w.substr(w.size() - 2 * keep), make.pick(classes), "И", "М", "Е",
                           static_cast<long>(make.below(5))});
  }
  for (int i = 0; i < kListedWords; ++i) {
    const std::string& w = make.pick(vocabulary);
    const std::size_t n = std::min<std::size_t>(4 + make.below(3), letters(w));
    s.rows.wordl.push_back({w.substr(0, 2 * n), static_cast<long>(n)});
  }
  for (int i = 0; i < kHomonyms; ++i) s.rows.omon.push_back(make.pick(vocabulary));
  for (int i = 0; i < kReferences; ++i) s.rows.ref.push_back(make.pick(vocabulary));

  // 30 words of 7 and 8 letters and 29 blanks make exactly 255 characters.
  std::vector<std::string> sevens, eights;
  for (const auto& w : vocabulary) {
    if (letters(w) == 7) sevens.push_back(w);
    if (letters(w) == 8) eights.push_back(w);
  }
  std::string phrase;
  for (int i = 0; i < kPhraseWords; ++i) {
    if (i > 0) phrase += " ";
    phrase += i < 16 ? make.pick(eights) : make.pick(sevens);
  }
  s.phrase = text::utf8_to_cp866(phrase);
  return s;
}

// What the analysis of one sentence asks of this layer, per phrase.
void analyse(Context& c, std::string_view phrase) {
  ORFOFRAZ(c, phrase);
  AnalysisState a;
  PhraseWords words(c.st, phrase);
  while (words.next()) {
    if (WORDLEN(c.st, words.word()) <= 0) continue;
    std::string cls;
    OKON(c.ws, words.word(), cls, a.IVESDOB);
    FTRIAD(c, a, words.word(), true);
  }
  benchmark::DoNotOptimize(POLFRAZ(c.st, phrase));
  benchmark::DoNotOptimize(a.IMASL);
}

void BM_AnalysePhrase(benchmark::State& state) {
  static const Synthetic synthetic = make_synthetic();
  static FixtureBase base(synthetic.rows);
  if (synthetic.phrase.size() != kPhraseLength) {
    state.SkipWithError("phrase is not 255 characters");
    return;
  }
  Context& c = base.context();
  c.st.settings.IVES1 = 5;
  c.st.settings.IVESTR1 = 3;
  c.st.settings.IVESTR2 = 2;
  c.st.settings.IOMON = 1;
  for (auto _ : state) analyse(c, synthetic.phrase);
  state.counters["per_word"] = benchmark::Counter(
      kPhraseWords, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  AnalysisState probe;
  state.counters["array_entries"] = [&] {
    PhraseWords words(c.st, synthetic.phrase);
    while (words.next()) FTRIAD(c, probe, words.word(), true);
    return static_cast<double>(probe.IMASL);
  }();
}
BENCHMARK(BM_AnalysePhrase)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorna

BENCHMARK_MAIN();
