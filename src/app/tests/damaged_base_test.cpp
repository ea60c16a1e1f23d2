// Start-up on damaged bases: a header count below its file, a settings table
// without its record, SENT shorter than the bodies it should hold, an end
// offset far beyond SENT. Each is refused before anything is written, with
// the file and the fault named and the repair pointed to. What a crash
// leaves (one record beyond a count, an index cut short) is mended instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>

#include "app/repair.h"
#include "app/run_conversation.h"
#include "base/base_check.h"
#include "base/knowledge_base.h"
#include "base/held_writes.h"
#include "base/reference_lists.h"
#include "base/sentence_store.h"
#include "table/posix_env.h"
#include "exchange/exchange.h"
#include "app/tests/fixture.h"
#include "table/env_wrapper.h"
#include "table/index_checker.h"
#include "table/tests/table_fixture.h"
#include "app/welcome_texts.h"
#include "text/codepage.h"
#include "ui/quiet_port.h"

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

void set_count(const std::filesystem::path& table, std::uint32_t count) {
  Bytes b = file_bytes(table);
  le32(b, 4, count);
  write_bytes(table, b);
}

// REFC record `record`'s link to `target` (0: the end of the chain).
void set_refc_link(const std::filesystem::path& dir, long record, long target) {
  table::PosixEnv env;
  table::Workspace ws(env, dir);
  ws.set_exclusive(true);
  ws.open_table("REFC.DIA");
  ws.go_to(record);
  ws.put("NREC", target == 0 ? std::string("  ") : STRNSENT(target));
}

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
      // Judged before an index that disagrees with the count is erased.
      {"REF count 0", [](const auto& dir) { set_count(dir / "REF.DIA", 0); }, "REF.DIA"},
      // Found at the start, not at the goodbye after a whole conversation.
      {"farewell table's count beyond its file", [](const auto& dir) { set_count(dir / "KONDIAL.DIA", 1000); },
       "KONDIAL.DIA"},
      {"farewell table's header cut short", [](const auto& dir) { cut(dir / "KONDIAL.DIA", 20); }, "KONDIAL.DIA"},
      {"a chain linked to a record REFC lacks", [](const auto& dir) { set_refc_link(dir, 1, 40); }, "REFC.DIA"},
      // REF's second chain meets its first record inside the first chain.
      {"a chain linked into another chain", [](const auto& dir) { set_refc_link(dir, 1, 2); }, "REF.DIA"},
      // NSENT lost its last sentence whole; the lists still name it.
      {"references beyond the last sentence",
       [](const auto& dir) {
         cut(dir / "NSENT.DIA", kNsentHeader + 2 * kNsentRecord);
         set_count(dir / "NSENT.DIA", 2);
       },
       "REFC.DIA"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    TestBase base;
    base.add_sentences({w("Первая фраза базы знаний."), w("Вторая фраза базы знаний."), w("Третья фраза.")});
    // Two stems in sentences 1 to 3: REFC records 1 and 2.
    base.add_references({"ФРАЗ", "БАЗ"}, 3);
    base.add_farewells({w("До встречи!")});
    k.damage(base.path());
    const auto before = folder_bytes(base.path());

    ui::ScriptedFrontEnd ui;
    ui.script = {{ui::ScriptedFrontEnd::Step::Kind::kType, w("Эту фразу нельзя записывать в базу.")}};
    EXPECT_EQ(run_conversation(ui, base.env, BaseFolder{base.path(), false}, {}), 1);
    ASSERT_EQ(ui.fatal_reports.size(), 1u);
    const std::string& report = ui.fatal_reports[0];
    EXPECT_NE(report.find(std::string("\n") + k.file + ": "), std::string::npos) << report;
    EXPECT_NE(report.find("vorna --repair"), std::string::npos) << report;
    EXPECT_EQ(report.find("damaged table"), std::string::npos) << "the table layer's own words: " << report;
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
  ASSERT_EQ(s.ui.infos().size(), 1u) << "mended, and said so";
  EXPECT_NE(s.ui.infos()[0].find("NSENT.DIA"), std::string::npos) << s.ui.infos()[0];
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

// Keeps a copy of the base folder after every change made through it (a
// write, a cut, a removal) while armed: the files as a copy killed right
// then would leave them.
class SnapshotEnv final : public table::EnvWrapper {
 public:
  SnapshotEnv(table::Env& base, std::filesystem::path folder) : EnvWrapper(base), folder_(std::move(folder)) {}
  bool armed = false;
  std::vector<std::map<std::string, Bytes>> snapshots;

  std::unique_ptr<table::File> open(const std::filesystem::path& path, table::OpenMode mode) override {
    return std::make_unique<File>(EnvWrapper::open(path, mode), *this);
  }
  bool remove(const std::filesystem::path& path) override {
    const bool removed = EnvWrapper::remove(path);
    changed();
    return removed;
  }
  void changed() {
    if (armed) snapshots.push_back(folder_bytes(folder_));
  }

 private:
  class File final : public table::FileWrapper {
   public:
    File(std::unique_ptr<table::File> inner, SnapshotEnv& env) : FileWrapper(std::move(inner)), env_(env) {}
    void write_at(std::uint64_t offset, const void* buf, std::size_t n) override {
      FileWrapper::write_at(offset, buf, n);
      env_.changed();
    }
    void truncate(std::uint64_t size) override {
      FileWrapper::truncate(size);
      env_.changed();
    }

   private:
    SnapshotEnv& env_;
  };
  std::filesystem::path folder_;
};

std::string phrase(int i) {
  static const char* const kWords[] = {"погода", "сегодня", "хорошая", "книга", "интересная", "дом",
                                       "большой", "город", "красивый", "солнце", "светит", "ярко"};
  std::string line = "Строка" + std::to_string(i % 30);
  for (int k = 0, rest = i; k < 5; ++k, rest /= 12) line += std::string(" ") + kWords[rest % 12];
  return w(line);
}

// A copy killed at any write of a checkpoint of held writes: the next start
// opens the base and answers, the sentences are those of the checkpoint
// before or of this one, and the whole check finds nothing (no reference to
// a missing sentence, no chain into nowhere, no count behind its file).
TEST(DamagedBase, KilledInsideACheckpointOfHeldWrites) {
  TestBase base;
  base.add_sentences({w("Первая фраза базы знаний.")});
  SnapshotEnv env(base.env, base.path());
  long before = 0, after = 0;
  {
    table::Workspace ws(env, base.path());
    ProgramState st;
    ui::QuietPort port{ui::QuietPort::kYes};
    Context c{ws, st, port, env};
    ws.set_soft_seek(true);
    OPENALL(c);
    derive_run_state(c);
    TextImportMode mode(st);
    HeldWrites held(c);
    ASSERT_TRUE(held.active());
    for (int i = 0; i < 120; ++i) ASSERT_TRUE(learn_text_line(c, phrase(i)));
    held.checkpoint();
    ws.select("NSENT");
    before = static_cast<long>(ws.reccount());
    for (int i = 120; i < 300; ++i) ASSERT_TRUE(learn_text_line(c, phrase(i)));
    ws.select("NSENT");
    after = static_cast<long>(ws.reccount());
    env.armed = true;
    held.checkpoint();
    env.armed = false;
  }
  ASSERT_GE(env.snapshots.size(), 6u);  // the journal; each table's appended records, count, changes; the index
  struct Case {
    std::string what;
    std::map<std::string, Bytes> files;
    long sentences;  // 0: those of either checkpoint
  };
  std::vector<Case> cases;
  for (std::size_t k = 0; k < env.snapshots.size(); ++k)
    cases.push_back({"killed after change " + std::to_string(k + 1) + " of " + std::to_string(env.snapshots.size()),
                     env.snapshots[k], after});  // the journal, written first, is whole in each
  // The journal cut short, or naming a file it may not: nothing of it is written.
  const Bytes journal = env.snapshots[0].at(kCheckpointJournal);
  for (const std::size_t keep : {journal.size() / 2, journal.size() - 1}) {
    cases.push_back({"journal cut to " + std::to_string(keep) + " bytes", env.snapshots[0], before});
    cases.back().files[kCheckpointJournal].resize(keep);
  }
  cases.push_back({"journal naming another file", env.snapshots[0], before});
  {
    Bytes& j = cases.back().files[kCheckpointJournal];
    const std::string name = "NSENT.DIA";
    const auto at = std::search(j.begin(), j.end(), name.begin(), name.end());
    ASSERT_NE(at, j.end());
    std::copy_n("NSENT.BAK", name.size(), at);
  }
  RecordProperty("kill_points", static_cast<int>(cases.size()));
  // Each kill point is met by the next start, or first by the maintainer's
  // --check and --repair: the check tells of the unfinished write, and the
  // repair finishes it before it rebuilds an index the journal writes into.
  for (const bool repaired_first : {false, true})
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what + (repaired_first ? ", then --repair" : ""));
    for (const auto& [name, bytes] : folder_bytes(base.path())) std::filesystem::remove(base.path() / name);
    for (const auto& [name, bytes] : k.files) write_bytes(base.path() / name, bytes);
    if (repaired_first) {
      const CheckReport found = check_base(base.env, base.path());
      EXPECT_EQ(std::any_of(found.notes.begin(), found.notes.end(),
                            [](const std::string& note) { return note.starts_with(kCheckpointJournal); }),
                k.files.count(kCheckpointJournal) > 0);
      const RepairOutcome outcome = repair_base(base.env, base.path());
      EXPECT_EQ(outcome.status, 0) << outcome.text;
      EXPECT_FALSE(base.has(kCheckpointJournal));
      for (const auto& entry : std::filesystem::directory_iterator(base.path()))
        if (entry.path().extension() == ".zip") std::filesystem::remove(entry.path());
    }
    {
      Session s(base);
      s.start();
      ASSERT_TRUE(s.ui.fatal_reports.empty()) << s.ui.fatal_reports[0];
      const long n = s.conversation.state().LASTNAC;
      if (k.sentences != 0) EXPECT_EQ(n, k.sentences);
      else EXPECT_TRUE(n == before || n == after) << n;
      s.conversation.tick();
      EXPECT_NE(s.ui.transcript.find("VORNA: "), std::string::npos);
      s.conversation.close();
    }
    EXPECT_FALSE(base.has(kCheckpointJournal));
    EXPECT_FALSE(base.has("NSENT.BAK"));
    const CheckReport report = check_base(base.env, base.path());
    for (const Finding& f : report.findings) ADD_FAILURE() << f.file << ": " << text::cp1251_to_utf8(f.fault);
  }
}

}  // namespace
}  // namespace vorna::app::testing
