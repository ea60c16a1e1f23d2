// Pins what the program does on a fixed script, so that a change meant only
// to be faster (or a restructuring) can show it changed nothing:
//
// A small base (the built-in word tables, triads, pairs and settings with
// the fixed sentences of sentences.txt) is written with a clock that moves
// the same way every run; a conversation on it plays script.txt through the
// scripted front end, once exclusive and once shared. After start-up and
// after every turn the test records what the pane gained, the boxes shown,
// and a digest of the records of REF, REFC and NSENT and of the bodies in
// SENT as they are on disk; after the goodbye, a digest of every table.
// All of it must equal expected.txt line for line.
//
// When a change is meant to alter behaviour (new starter word tables, a new
// answer rule), regenerate the file on purpose and commit it with the change:
//   VORNA_PIN_UPDATE=1 ctest --test-dir build -R BehaviourPin
// (or run the test executable with that variable set).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/conversation.h"
#include "base/schema.h"
#include "table/tests/temp_folder.h"
#include "table/tests/typing_clock_env.h"
#include "table/workspace.h"
#include "starter/starter_base.h"
#include "starter/starter_content.h"
#include "text/codepage.h"
#include "ui/quiet_port.h"
#include "ui/scripted/scripted_front_end.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using table::testing::TempFolder;
using table::testing::TypingClockEnv;
using text::operator""_866;

const fs::path kDir = VORNA_BEHAVIOUR_DIR;

std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) throw std::runtime_error(p.string() + ": cannot be read");
  return {std::istreambuf_iterator<char>(f), {}};
}

// The lines of a UTF-8 fixture, without blank lines and "#" lines.
std::vector<std::string> fixture_lines(const fs::path& p) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(p));
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

std::string hex_digest(std::string_view bytes) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (const char ch : bytes) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

// The records of a table file, without its header (whose count and date a
// table may write at other moments) and without the end-of-file mark.
std::string records_of(const fs::path& p) {
  const std::string all = read_file(p);
  if (all.size() < 32) return all;
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(all[at]) | static_cast<unsigned char>(all[at + 1]) << 8);
  };
  const std::size_t header = std::min(u16(8), all.size()), width = u16(10);
  std::string records = all.substr(header);
  if (width > 0 && records.size() % width == 1 && records.back() == '\x1A') records.pop_back();
  return records;
}

std::string pane_text(std::string_view cp1251) {
  std::string s = text::cp1251_to_utf8(cp1251);
  std::string out;
  for (const char ch : s)
    if (ch == '\r') continue;
    else if (ch == '\n') out += " | ";
    else out += ch;
  return out;
}

// Everything one mode of the script leaves, one line a fact: "<when>\t<what>".
std::vector<std::string> play(bool shared) {
  StarterContent content = built_in_starter_content();
  content.sentences.clear();
  int line = 0;
  for (const std::string& s : fixture_lines(kDir / "sentences.txt"))
    content.sentences.push_back({text::utf8_to_cp1251(s), ++line});

  const TempFolder dir;
  const fs::path folder = dir / "base";
  // 14/12/2005 from nine in the morning, 7.31 s a reading.
  TypingClockEnv env({2005, 12, 14}, 9 * 3600.0, 7.31);
  {
    ui::QuietPort quiet;
    write_starter_base(env, folder, quiet, content);
    table::Workspace ws(env, folder);
    write_const_settings(ws, {{"INET", shared ? "ДА"_866 : "НЕТ"_866}});
  }

  std::vector<std::string> facts;
  const auto digests = [&](const std::string& when) {
    for (const char* table : {"REF.DIA", "REFC.DIA", "NSENT.DIA"})
      facts.push_back(when + "\t" + table + " " + hex_digest(records_of(folder / table)));
    facts.push_back(when + "\tSENT " + hex_digest(read_file(folder / "SENT")));
  };

  ui::ScriptedFrontEnd ui;
  ui.default_answer = true;  // the spelling question, and any other
  app::Conversation conversation(env, folder, ui);
  ui.transcript = conversation.start();
  if (!conversation.state().IESTIND) conversation.tick();
  facts.push_back("start\tpane: " + pane_text(ui.transcript));
  digests("start");

  int turn = 0;
  for (const std::string& phrase : fixture_lines(kDir / "script.txt")) {
    const std::string when = "turn " + std::to_string(++turn);
    const std::size_t pane_before = ui.transcript.size(), boxes_before = ui.boxes.size();
    ui.type(conversation, text::utf8_to_cp1251(phrase));
    facts.push_back(when + "\tpane: " + pane_text(ui.transcript.substr(pane_before)));
    for (std::size_t b = boxes_before; b < ui.boxes.size(); ++b)
      facts.push_back(when + "\tbox: " + pane_text(ui.boxes[b].text));
    digests(when);
  }

  conversation.close();
  std::vector<fs::path> tables;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".DIA") tables.push_back(e.path());
  std::sort(tables.begin(), tables.end());
  for (const fs::path& t : tables)
    facts.push_back("end\t" + t.filename().string() + " " + hex_digest(records_of(t)));
  facts.push_back("end\tSENT " + hex_digest(read_file(folder / "SENT")));
  return facts;
}

std::vector<std::string> everything() {
  std::vector<std::string> all;
  for (const bool shared : {false, true}) {
    all.push_back(shared ? "[shared]" : "[exclusive]");
    for (std::string& f : play(shared)) all.push_back(std::move(f));
  }
  return all;
}

TEST(BehaviourPin, ScriptLeavesTheExpectedAnswersAndReferences) {
  const fs::path expected_file = kDir / "expected.txt";
  const std::vector<std::string> actual = everything();

  if (const char* update = std::getenv("VORNA_PIN_UPDATE"); update && *update && std::string(update) != "0") {
    std::ofstream out(expected_file, std::ios::binary);
    out << "# What tests/behaviour/behaviour_pin_test.cpp expects. Generated: do not edit.\n"
           "# Regenerate on purpose: VORNA_PIN_UPDATE=1 ctest --test-dir build -R BehaviourPin\n";
    for (const std::string& line : actual) out << line << '\n';
    ASSERT_TRUE(out.good()) << expected_file << ": cannot be written";
    GTEST_SKIP() << "wrote " << expected_file;
  }

  ASSERT_TRUE(fs::exists(expected_file))
      << expected_file << " is missing; make it with VORNA_PIN_UPDATE=1 ctest --test-dir build -R BehaviourPin";
  const std::vector<std::string> expected = fixture_lines(expected_file);
  std::string mode;
  for (std::size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
    const std::string want = i < expected.size() ? expected[i] : "(nothing)";
    const std::string got = i < actual.size() ? actual[i] : "(nothing)";
    if (!want.empty() && want[0] == '[') mode = want;
    ASSERT_EQ(want, got) << "the first difference, in " << mode << " at line " << i + 1
                         << " of the facts (the text before the tab names the turn, after it the table or what was "
                            "shown). If the change is meant, regenerate "
                         << expected_file << " with VORNA_PIN_UPDATE=1 ctest --test-dir build -R BehaviourPin";
  }
}

}  // namespace
}  // namespace vorna
