// Start-up on fresh bases, and the top of a run: the first run that writes
// the starter base, and a fatal table error reported once.
#include <gtest/gtest.h>

#include <fstream>

#include "app/run_conversation.h"
#include "app/tests/fixture.h"
#include "app/welcome_texts.h"
#include "text/codepage.h"

namespace vorna::app::testing {
namespace {

using Box = ui::ScriptedFrontEnd::BoxKind;

// Reads CONST through a workspace of its own, so it sees what is on disk even while a Session has
// the base open. The text comes back in the table's own code page, which is why callers compare
// with utf8_to_cp866.
std::string const_field(TestBase& base, std::string_view field) {
  table::Workspace ws(base.env, base.path());
  ws.open_table("CONST.DIA");
  return ws.str(field);
}

// The first run of a base opens SAMOOB exclusively for the index rebuild
// only: held for the whole run, it kept every copy started on the fresh
// base asking whether to try again for as long as this one ran.
TEST(StartUp, TheFirstRunLetsGoOfWhatOnlyItsRebuildNeeds) {
  for (const bool rebuild : {false, true}) {
    SCOPED_TRACE(rebuild ? "indexes rebuilt at the first tick" : "indexes whole");
    TestBase base;
    // One missing index is enough to put the rebuild off to the first tick.
    if (rebuild) base.remove("WORDLW.NTX");
    Session s(base);
    s.start();
    EXPECT_TRUE(s.conversation.state().IRAZRSAM);
    // Without this tick the rebuild would not have run, and the probe below would test nothing
    // about letting go afterwards.
    if (rebuild) s.conversation.tick();
    table::Workspace other(base.env, base.path());
    // Must be set before the open. An exclusive open fails while any other workspace holds the
    // table, even shared, so it shows whether the live session still has SAMOOB.
    other.set_exclusive(true);
    other.open_table("SAMOOB.DIA");
    EXPECT_FALSE(other.net_error()) << "SAMOOB still held";
  }
}

TEST(StartUp, WelcomeTextThenTheOpeningAnswer) {
  const std::string welcome = STRONAC("5.3");
  EXPECT_EQ(welcome.substr(0, welcome.find('\r')), w("ДИАЛОГ ЧЕЛОВЕКА С ПРОГРАММОЙ VORNA V5.3"));
  // 86 is the closing rule of 84 signs plus CR and LF.
  EXPECT_EQ(welcome.substr(welcome.size() - 86), std::string(84, '=') + "\r\n");
  EXPECT_NE(welcome.find(w("НЕ УЧИТЕ ПРОГРАММУ \"ПЛОХИМ\" СЛОВАМ!\r\n")), std::string::npos);

  TestBase base;
  // Read before the session exists: start() turns this blank into the in-use mark checked below.
  EXPECT_EQ(const_field(base, "IZANJAT"), " ");
  Session s(base);
  s.start();
  EXPECT_TRUE(s.conversation.state().IESTIND);
  EXPECT_EQ(s.ui.transcript.substr(0, welcome.size()), welcome);
  EXPECT_EQ(s.ui.transcript.substr(welcome.size(), 7), "VORNA: ");
  EXPECT_TRUE(s.ui.boxes.empty());
  EXPECT_FALSE(s.ui.wait_cursor);
  EXPECT_EQ(const_field(base, "IZANJAT"), text::utf8_to_cp866("Д"));

  const ProgramState& st = s.conversation.state();
  EXPECT_EQ(st.KOLF, 20);
  EXPECT_EQ(st.LASTNAC, 0);
  EXPECT_EQ(st.weights.KOLBL(), 1);
  EXPECT_EQ(st.weights.block_size(1), 4096);
  // No phrase has been answered yet; the goodbye tests count on from here as 1 + phrases.
  EXPECT_EQ(st.ISENT, 1);
  EXPECT_EQ(st.IDIAL, DialogueMode::kConversation);
}

TEST(StartUp, UnclearScrambleStateIsReportedOnce) {
  const struct {
    // The match is exact: a prefix such as ZAK and the lower-case dekod both bring the warning.
    const char* kod;
    bool warned;
  } cases[] = {{"ZAKOD", false}, {"DEKOD", false}, {"", true}, {"ZAK", true}, {"dekod", true}};
  for (const auto& k : cases) {
    TestBase base;
    base.set_const("KOD", std::string_view(k.kod));
    Session s(base);
    s.start();
    const auto infos = s.ui.boxes_of(Box::kInfo);
    ASSERT_EQ(infos.size(), k.warned ? 1u : 0u) << k.kod;
    if (k.warned) {
      EXPECT_EQ(infos[0].text, w("НЕЯСНО, ZAKODИРОВАНА ЛИ БАЗА ДАННЫХ?"));
    }
    // The warning does not stop start-up: the opening answer still follows the welcome.
    EXPECT_EQ(s.ui.transcript.substr(STRONAC("5.3").size(), 7), "VORNA: ");
  }
}

TEST(StartUp, IndexResetMarkerDefersTheOpeningAnswer) {
  TestBase base;
  base.add_sentences({w("Первое предложение."), w("Второе предложение."), w("Третье.")});
  // The marker counts by being there. start() removes it together with the old indexes and leaves
  // IESTIND false, so the pane holds the welcome alone until tick() has rebuilt them.
  std::ofstream(base.path() / "NTX").put('\n');
  Session s(base);
  s.start();
  EXPECT_FALSE(base.has("NTX"));
  EXPECT_FALSE(base.has("TRIADA.NTX"));
  EXPECT_FALSE(s.conversation.state().IESTIND);
  EXPECT_EQ(s.ui.transcript, STRONAC("5.3"));
  // One for each sentence added above; a fresh base gives 0.
  EXPECT_EQ(s.conversation.state().LASTNAC, 3);

  s.conversation.tick();
  for (const char* index : {"WORDLW.NTX", "TRIADA.NTX", "TRIADB.NTX", "PRIST.NTX", "OMONW.NTX",
                            "OKONOK.NTX", "REFW.NTX", "PARW1.NTX", "PARW2.NTX"})
    EXPECT_TRUE(base.has(index)) << index;
  EXPECT_EQ(s.ui.transcript.substr(STRONAC("5.3").size(), 7), "VORNA: ");
  s.conversation.close();
  // Read after close(), when the stored count has caught up with the three sentences. stol skips
  // the blanks that pad the field on the left.
  EXPECT_EQ(std::stol(const_field(base, "KOLSENT1")), 3);
}

TEST(Run, FirstRunWritesTheBaseThenTalksAndSaysGoodbye) {
  TempFolder home;
  // The folder does not exist yet, and the true flag goes with a base still to be written; the
  // test below passes false for one already there.
  const BaseFolder where{home.path() / "vorna", true};
  FixedClockEnv env{kTestDay};
  ui::ScriptedFrontEnd ui;
  ui.default_answer = true;
  ui.script = {{ui::ScriptedFrontEnd::Step::Kind::kType, w("Здравствуй, Ворна! Как твои дела?")}};
  EXPECT_EQ(run_conversation(ui, env, where, {}), 0);
  EXPECT_TRUE(std::filesystem::exists(where.folder / "CONST.DIA"));
  EXPECT_TRUE(ui.fatal_reports.empty());
  const std::string pane = text::cp1251_to_utf8(ui.transcript);
  EXPECT_NE(pane.find("\r\nЗдравствуй, Ворна! Как твои дела?\r\nVORNA: "), std::string::npos);
  EXPECT_EQ(ui.status, w("До свидания!"));
  // Stops the test here if there is no box, since back() on an empty list is undefined.
  ASSERT_FALSE(ui.boxes_of(Box::kPlain).empty());
  EXPECT_EQ(ui.boxes_of(Box::kPlain).back().text, w("Спасибо! Спасибо! Спасибо!"));
}

TEST(Run, FatalTableErrorIsReportedOnceWithTheFile) {
  TestBase base;
  {
    // A header that claims more fields than the file holds.
    std::fstream ref(base.path() / "REF.DIA", std::ios::in | std::ios::out | std::ios::binary);
    // Bytes 8 and 9 hold the header length, low byte first, so FF 7F reads as 0x7FFF, or 32767
    // bytes. The stream closes at the end of this block, which puts the bytes on disk before the
    // run opens the table.
    ref.seekp(8);
    ref.put('\xFF').put('\x7F');
  }
  ui::ScriptedFrontEnd ui;
  EXPECT_EQ(run_conversation(ui, base.env, BaseFolder{base.path(), false}, {}), 1);
  ASSERT_EQ(ui.fatal_reports.size(), 1u);
  EXPECT_NE(ui.fatal_reports[0].find("REF.DIA"), std::string::npos) << ui.fatal_reports[0];
  // The goodbye shows its thanks in a plain box, so having none means the run ended without it.
  EXPECT_TRUE(ui.boxes_of(Box::kPlain).empty());  // no goodbye
}

}  // namespace
}  // namespace vorna::app::testing
