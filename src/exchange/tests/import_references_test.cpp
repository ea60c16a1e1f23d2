// The reference lists an import writes, against the lists the program wrote
// before the imports stopped weighting the stored sentences (the weights of
// an import are never used: the program ends after it). The fixture file was
// captured with the weighting still done; every REF and REFC record must come
// out exactly as it did then.
//
// The run covers what could tell the two apart: a text import into a fresh
// base, a REF word listed twice (a second list for a stem, as two copies
// learning the same new word at once can leave), a second text import into
// the then-filled base (old sentences now weighed), and an import of another
// copy's sentences. Shared and exclusive opening must write the same lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/schema.h"
#include "base/sentence_store.h"
#include "exchange/exchange.h"
#include "exchange/tests/exchange_fixture.h"
#include "text/codepage.h"
#include "text/window_text.h"

namespace vorna::exchange_test {
namespace {

using text::operator""_866;

// Lines of 30-90 characters of Russian-looking words (CP1251) drawn with a
// Zipf law from a small vocabulary, so that frequent stems grow REFC chains
// several records long while most stems stay within their REF record.
std::vector<std::string> phrase_lines(long count, std::uint32_t seed) {
  static const char* const kCommon[] = {"погода", "хорошая", "думаю", "книгу",  "город", "дорога", "работа",
                                        "друзья", "вечером", "кошка", "собака", "читать", "почему", "всегда",
                                        "море",   "солнце", "время",  "жизнь",  "разговор", "песня"};
  static const char* const kSyllables[] = {"ба", "во", "гу", "де", "зи", "ка", "ло", "му", "не", "пи", "ро", "су"};
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  std::vector<std::string> words;
  for (const char* w : kCommon) words.push_back(text::utf8_to_cp1251(w));
  std::uint32_t vocab_seed = 99;
  while (words.size() < 300) {
    std::string w;
    for (std::uint32_t n = 2 + (vocab_seed = vocab_seed * 1664525u + 1013904223u) % 3; n > 0; --n)
      w += kSyllables[(vocab_seed = vocab_seed * 1664525u + 1013904223u) % std::size(kSyllables)];
    words.push_back(text::utf8_to_cp1251(w));
  }
  std::vector<double> cumulative(words.size());
  double sum = 0;
  for (std::size_t r = 0; r < words.size(); ++r) cumulative[r] = sum += 1.0 / static_cast<double>(r + 1);

  std::vector<std::string> out;
  for (long i = 0; i < count; ++i) {
    const std::size_t target = 30 + next() % 61;
    std::string line;
    while (line.size() < target) {
      const double pick = sum * (next() / 4294967296.0);
      const auto rank = std::lower_bound(cumulative.begin(), cumulative.end(), pick) - cumulative.begin();
      if (!line.empty()) line += ' ';
      line += words[std::min<std::size_t>(static_cast<std::size_t>(rank), words.size() - 1)];
    }
    out.push_back(line + ".");
  }
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// A slot or link as the number it packs, "-" when empty.
std::string slot_text(std::string_view packed) {
  return text::trim_right_spaces(packed).empty() ? "-" : std::to_string(NUMNSENT(packed));
}

// Every REF record (number, word, its two slots, its link) and every REFC
// record (number, slots, link), one line each.
std::vector<std::string> reference_lists(TestBase& base) {
  std::vector<std::string> out;
  table::Workspace& ws = base.c().ws;
  ws.select("REF");
  ws.set_order(0);
  for (ws.go_top(); !ws.eof(); ws.skip()) {
    std::ostringstream line;
    line << "REF " << ws.recno() << " " << u8_of_866(text::trim_right_spaces(ws.str("WORD"))) << " "
         << slot_text(ws.str("NSENT01")) << " " << slot_text(ws.str("NSENT02")) << " > " << slot_text(ws.str("NREC"));
    out.push_back(line.str());
  }
  ws.select("REFC");
  for (ws.go_top(); !ws.eof(); ws.skip()) {
    std::ostringstream line;
    line << "REFC " << ws.recno();
    for (int k = 1; k <= base.st().KOLF; ++k) line << " " << slot_text(ws.str(k < 10 ? "NSENT0" + std::to_string(k) : "NSENT" + std::to_string(k)));
    line << " > " << slot_text(ws.str("NREC"));
    out.push_back(line.str());
  }
  return out;
}

std::vector<std::string> fixture_lines() {
  std::ifstream in(std::string(VORNA_EXCHANGE_TEST_DATA) + "/import_references.txt");
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A second REF record for the first word (in index order) whose list goes on
// into REFC: empty link, sentence 1 in its first slot.
void list_a_word_twice(TestBase& base) {
  table::Workspace& ws = base.c().ws;
  ws.select("REF");
  ws.set_order(1);
  for (ws.go_top(); !ws.eof(); ws.skip()) {
    if (text::trim_right_spaces(ws.str("NREC")).empty()) continue;
    const std::string word = ws.str("WORD");
    ASSERT_TRUE(ws.append_blank());
    ws.put("WORD", word);
    ws.put("NSENT01", STRNSENT(1));
    ws.unlock();
    return;
  }
  FAIL() << "no REF list goes on into REFC";
}

class ImportReferences : public ::testing::TestWithParam<bool> {};

TEST_P(ImportReferences, ListsAreTheOnesTheWeightedImportWrote) {
  const bool shared = GetParam();
  TestBase base;
  if (shared) {
    write_const_settings(base.c().ws, {{"INET", "ДА"_866}});
    base.open();
  }

  base.write_file("FRAZ.TXT", joined(phrase_lines(150, 1)));
  ASSERT_EQ(OBEDT(base.c()), ExchangeOutcome::EndProgram);
  base.open();
  list_a_word_twice(base);

  base.write_file("FRAZ.TXT", joined(phrase_lines(100, 2)));
  ASSERT_EQ(OBEDT(base.c()), ExchangeOutcome::EndProgram);
  base.open();

  std::vector<long long> ends;
  std::string bodies;
  for (const std::string& line : phrase_lines(30, 3)) {
    bodies += text::cp1251_to_cp866(text::latin_upper(line));
    ends.push_back(static_cast<long long>(bodies.size()));
  }
  base.write_pair(ends, bodies);
  ASSERT_EQ(OBED(base.c()), ExchangeOutcome::EndProgram);
  base.open();
  ASSERT_EQ(base.sentence_count(), 280);

  const std::vector<std::string> got = reference_lists(base);
  const std::vector<std::string> want = fixture_lines();
  ASSERT_FALSE(want.empty()) << "fixture import_references.txt not found";
  for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
  EXPECT_EQ(got.size(), want.size());
  base.expect_consistent();
}

INSTANTIATE_TEST_SUITE_P(ExclusiveAndShared, ImportReferences, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Shared" : "Exclusive"; });

}  // namespace
}  // namespace vorna::exchange_test
