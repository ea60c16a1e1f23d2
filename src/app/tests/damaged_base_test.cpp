// Start-up on damaged bases: a header count below its file, a settings table
// without its record, SENT shorter than the bodies it should hold, an end
// offset far beyond SENT. Each is refused before anything is written, with
// the file and the fault named and the repair pointed to. What a crash
// leaves (one record beyond a count, an index cut short) is mended instead.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

#include "app/run_conversation.h"
#include "app/tests/fixture.h"
#include "table/index_checker.h"
#include "table/tests/table_fixture.h"
#include "app/welcome_texts.h"

namespace vorna::app::testing {
namespace {

using table::testing::Bytes;
using table::testing::file_bytes;
using table::testing::folder_bytes;
using table::testing::le32;
using table::testing::write_bytes;

// NSENT.DIA as a new base lays it out: NPOZ N10, KOLISP N1.
constexpr std::size_t kNsentHeader = 32 + 2 * 32 + 1, kNsentRecord = 1 + 10 + 1;

void set_npoz(const std::filesystem::path& nsent, int recno, const std::string& ten_digits) {
  Bytes b = file_bytes(nsent);
  std::copy(ten_digits.begin(), ten_digits.end(), b.begin() + kNsentHeader + (recno - 1) * kNsentRecord + 1);
  write_bytes(nsent, b);
}

void cut(const std::filesystem::path& file, std::uintmax_t size) { std::filesystem::resize_file(file, size); }

TEST(DamagedBase, RefusedBeforeAnythingIsWritten) {
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> damage;
    const char* file;  // named in the report
  } cases[] = {
      {"NSENT count 0",
       [](const auto& dir) {
         Bytes b = file_bytes(dir / "NSENT.DIA");
         le32(b, 4, 0);
         write_bytes(dir / "NSENT.DIA", b);
       },
       "NSENT.DIA"},
      {"CONST without its record",
       [](const auto& dir) {
         Bytes b = file_bytes(dir / "CONST.DIA");
         le32(b, 4, 0);
         b.resize(b[8] | b[9] << 8);
         write_bytes(dir / "CONST.DIA", b);
       },
       "CONST.DIA"},
      {"SENT cut to nothing", [](const auto& dir) { cut(dir / "SENT", 0); }, "SENT"},
      {"SENT cut in half", [](const auto& dir) { cut(dir / "SENT", std::filesystem::file_size(dir / "SENT") / 2); },
       "SENT"},
      {"NPOZ far beyond SENT", [](const auto& dir) { set_npoz(dir / "NSENT.DIA", 2, "9000000000"); }, "SENT"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    TestBase base;
    base.add_sentences({w("Первая фраза базы знаний."), w("Вторая фраза базы знаний."), w("Третья фраза.")});
    k.damage(base.path());
    const auto before = folder_bytes(base.path());

    ui::ScriptedFrontEnd ui;
    ui.script = {{ui::ScriptedFrontEnd::Step::Kind::kType, w("Эту фразу нельзя записывать в базу.")}};
    EXPECT_EQ(run_conversation(ui, base.env, BaseFolder{base.path(), false}, {}), 1);
    ASSERT_EQ(ui.fatal_reports.size(), 1u);
    const std::string& report = ui.fatal_reports[0];
    EXPECT_NE(report.find(std::string("\n") + k.file + ": "), std::string::npos) << report;
    EXPECT_NE(report.find("vorna --repair"), std::string::npos) << report;
    EXPECT_TRUE(folder_bytes(base.path()) == before) << "the damaged base was written";
  }
}

// A copy killed between writing a record and its count leaves one record
// beyond the header's count: it is counted, and the next sentence follows it.
TEST(DamagedBase, OneRecordBeyondTheCountIsTakenIn) {
  TestBase base;
  base.add_sentences({w("Первая фраза базы знаний."), w("Вторая фраза базы знаний.")});
  Bytes b = file_bytes(base.path() / "NSENT.DIA");
  le32(b, 4, 1);
  write_bytes(base.path() / "NSENT.DIA", b);
  Session s(base);
  s.start();
  EXPECT_EQ(s.conversation.state().LASTNAC, 2);
  EXPECT_TRUE(s.ui.fatal_reports.empty());
  EXPECT_EQ(table::testing::get32(file_bytes(base.path() / "NSENT.DIA"), 4), 2u);
}

// Killed between appending a sentence's record and writing its end offset:
// the blank record becomes an empty body, marked deleted, and the base opens.
TEST(DamagedBase, SentenceRecordWithoutItsEndIsSettled) {
  TestBase base;
  base.add_sentences({w("Первая фраза базы знаний."), w("Вторая фраза базы знаний.")});
  base.add_blank_sentences(1);
  Session s(base);
  s.start();
  EXPECT_TRUE(s.ui.fatal_reports.empty());
  EXPECT_EQ(s.conversation.state().LASTNAC, 3);
  s.conversation.close();
  table::Workspace ws(base.env, base.path());
  ws.open_table("NSENT.DIA");
  ws.go_to(2);
  const auto end = ws.num("NPOZ");
  ws.go_to(3);
  EXPECT_EQ(ws.num("NPOZ"), end);
  EXPECT_TRUE(ws.deleted());
}

// An index a crash cut short, or one that lost a key, is rebuilt as if it
// were missing, and the user is told which. A shared copy killed after
// appending a record and before committing it leaves such a key missing.
TEST(DamagedBase, DamagedIndexIsRebuilt) {
  const struct {
    const char* what;
    std::function<void(TestBase&)> damage;
  } cases[] = {
      {"cut to nothing", [](TestBase& base) { cut(base.path() / "REFW.NTX", 0); }},
      {"a record without its key",
       [](TestBase& base) {
         table::Workspace ws(base.env, base.path());
         ws.set_exclusive(true);
         ws.open_table("REF.DIA");
         ws.append_blank();
         ws.put("WORD", "STEM");
       }},
      {"a copy killed between a shared append and its commit",
       [](TestBase& base) {
         // What the files held at the kill: the blank record appended and
         // counted, its key not yet in the index (it goes in at the commit).
         std::map<std::string, Bytes> at_kill;
         {
           table::Workspace ws(base.env, base.path());
           ws.open_table("REF.DIA");
           ws.open_index("REFW.NTX");
           ASSERT_TRUE(ws.append_blank());
           ws.put("WORD", "STEM");
           at_kill = folder_bytes(base.path());
         }
         for (const auto& [name, bytes] : at_kill) write_bytes(base.path() / name, bytes);
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    TestBase base;
    base.add_sentences({w("Первая фраза базы знаний.")});
    k.damage(base);
    Session s(base);
    s.start();
    EXPECT_FALSE(s.conversation.state().IESTIND);
    ASSERT_EQ(s.ui.infos().size(), 1u);
    EXPECT_NE(s.ui.infos()[0].find("REFW.NTX"), std::string::npos);
    s.conversation.tick();
    EXPECT_EQ(s.ui.transcript.substr(STRONAC("5.3").size(), 7), "VORNA: ");
    s.conversation.close();
    EXPECT_EQ(table::check_index(base.env, base.path() / "REFW.NTX", base.path() / "REF.DIA"),
              std::vector<std::string>{});
    EXPECT_FALSE(base.has("REFW.NTX.new"));
  }
}

}  // namespace
}  // namespace vorna::app::testing
