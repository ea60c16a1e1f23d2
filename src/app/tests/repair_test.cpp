// The base check and the repair on small damaged bases: the check finds each
// damage and says so, the repair backs the folder up, mends it so that the
// check passes and a conversation starts, and changes nothing more when run
// again; it refuses a base another copy has open.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "app/repair.h"
#include "app/tests/fixture.h"
#include "base/base_check.h"
#include "base/knowledge_base.h"
#include "base/reference_chains.h"
#include "base/sentence_store.h"
#include "table/testing/fault_env.h"
#include "table/tests/table_fixture.h"
#include "engine/reference_weighting.h"
#include "exchange/zip_archive.h"
#include "text/codepage.h"
#include "ui/quiet_port.h"

namespace vorna::app::testing {
namespace {

namespace fs = std::filesystem;
using table::testing::Bytes;
using table::testing::file_bytes;
using table::testing::le32;
using table::testing::write_bytes;

// NSENT.DIA and REFC.DIA as a new base lays them out.
constexpr std::size_t kNsentHeader = 32 + 2 * 32 + 1, kNsentRecord = 1 + 10 + 1;
constexpr std::size_t kRefcHeader = 32 + 22 * 32 + 1, kRefcRecord = 1 + 21 * 2 + 20, kRefcLink = 1 + 20 * 2;

void patch(const fs::path& file, std::size_t at, const std::string& bytes) {
  Bytes b = file_bytes(file);
  std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
  write_bytes(file, b);
}

void set_refc_link(const fs::path& dir, int record, int target) {
  patch(dir / "REFC.DIA", kRefcHeader + (record - 1) * kRefcRecord + kRefcLink, STRNSENT(target));
}

std::string report(const CheckReport& r) {
  std::string s;
  for (const Finding& f : r.findings) s += f.file + ": " + text::cp1251_to_utf8(f.fault) + "\n";
  return s;
}

// Four sentences under one stem: REF's two slots full and one REFC record.
void add_cat_sentences(TestBase& base) {
  base.add_sentences({w("Кошка спит на окне."), w("Кошка ловит мышей."), w("Кошка любит молоко."),
                      w("Кошка играет с клубком.")});
  base.add_references({"КОШК"}, 4);
}

struct Damage {
  const char* what;
  std::function<void(const fs::path&)> apply;
  const char* file;  // the check names it
};

TEST(Repair, EachDamageIsFoundThenMended) {
  const Damage cases[] = {
      {"NSENT count 0", [](const fs::path& d) { patch(d / "NSENT.DIA", 4, std::string(4, '\0')); }, "NSENT.DIA"},
      {"CONST without its record",
       [](const fs::path& d) {
         patch(d / "CONST.DIA", 4, std::string(4, '\0'));
         Bytes b = file_bytes(d / "CONST.DIA");
         b.resize(b[8] | b[9] << 8);
         write_bytes(d / "CONST.DIA", b);
       },
       "CONST.DIA"},
      {"SENT cut to nothing", [](const fs::path& d) { fs::resize_file(d / "SENT", 0); }, "SENT"},
      {"SENT cut in half", [](const fs::path& d) { fs::resize_file(d / "SENT", fs::file_size(d / "SENT") / 2); }, "SENT"},
      {"NPOZ far beyond SENT",
       [](const fs::path& d) { patch(d / "NSENT.DIA", kNsentHeader + kNsentRecord + 1, "9000000000"); }, "SENT"},
      {"NSENT cut by 7 bytes: sentence 4 lost, its references kept",
       [](const fs::path& d) { fs::resize_file(d / "NSENT.DIA", fs::file_size(d / "NSENT.DIA") - 7); }, "NSENT.DIA"},
      {"NSENT cut to 3 whole records: references to sentence 4",
       [](const fs::path& d) {
         fs::resize_file(d / "NSENT.DIA", kNsentHeader + 3 * kNsentRecord);
         patch(d / "NSENT.DIA", 4, std::string("\3\0\0\0", 4));
       },
       "REFC.DIA"},
      {"count beyond the file", [](const fs::path& d) { patch(d / "REF.DIA", 4, std::string("\x50\0\0\0", 4)); },
       "REF.DIA"},
      {"farewell table's count beyond its file",
       [](const fs::path& d) { patch(d / "KONDIAL.DIA", 4, std::string("\x50\0\0\0", 4)); }, "KONDIAL.DIA"},
      {"farewell table's header cut short", [](const fs::path& d) { fs::resize_file(d / "KONDIAL.DIA", 20); },
       "KONDIAL.DIA"},
      {"index cut to nothing", [](const fs::path& d) { fs::resize_file(d / "REFW.NTX", 0); }, "REFW.NTX"},
      {"index rebuild cut short", [](const fs::path& d) { std::ofstream(d / "REFW.NTX.new") << "half"; },
       "REFW.NTX.new"},
      {"chain loop", [](const fs::path& d) { set_refc_link(d, 1, 1); }, "REFC.DIA"},
      {"link to a missing record", [](const fs::path& d) { set_refc_link(d, 1, 40); }, "REFC.DIA"},
      {"stale new-base folder", [](const fs::path& d) { fs::create_directories(d / ".vorna-new-base-4000001"); },
       ".vorna-new-base-4000001"},
  };
  for (const Damage& k : cases) {
    SCOPED_TRACE(k.what);
    TestBase base;
    add_cat_sentences(base);
    ASSERT_TRUE(check_base(base.env, base.path()).sound()) << report(check_base(base.env, base.path()));
    k.apply(base.path());

    const CheckReport found = check_base(base.env, base.path());
    EXPECT_FALSE(found.sound());
    EXPECT_NE(report(found).find(std::string(k.file) + ": "), std::string::npos) << report(found);

    const RepairOutcome mended = repair_base(base.env, base.path());
    EXPECT_EQ(mended.status, 0) << mended.text;
    EXPECT_TRUE(check_base(base.env, base.path()).sound()) << report(check_base(base.env, base.path()));
    fs::path backup;
    for (const auto& e : fs::directory_iterator(base.path()))
      if (e.path().extension() == ".zip") backup = e.path();
    ASSERT_FALSE(backup.empty()) << mended.text;
    std::ifstream in(backup, std::ios::binary);
    const std::string zip{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    bool has_nsent = false;
    for (const auto& m : exchange::read_zip(zip)) has_nsent |= m.name == "NSENT.DIA";
    EXPECT_TRUE(has_nsent);

    // A sound base needs no repair: no second backup, no file touched.
    const auto mended_files = table::testing::folder_bytes(base.path());
    const RepairOutcome again = repair_base(base.env, base.path());
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.text.find("исправлять нечего, ничего не изменено"), std::string::npos) << again.text;
    EXPECT_TRUE(table::testing::folder_bytes(base.path()) == mended_files);

    // No list names a sentence the base does not hold: the next one learned
    // takes that number.
    {
      table::Workspace ws(base.env, base.path());
      ws.set_read_only(true);
      for (const char* t : {"NSENT.DIA", "REF.DIA", "REFC.DIA"}) {
        ws.select_free();
        ws.open_table(t);
      }
      ws.select("NSENT");
      const long last = static_cast<long>(ws.reccount());
      EXPECT_EQ(references_beyond(ws, "REF", last).slots + references_beyond(ws, "REFC", last).slots, 0);
    }

    Session s(base);
    s.start();
    EXPECT_TRUE(s.ui.fatal_reports.empty());
  }
}

// A REFC record outside every chain (a link the user gave up) goes back into
// the chain of its stem.
TEST(Repair, RecordOutsideEveryChainIsLinkedAgain) {
  TestBase base;
  add_cat_sentences(base);
  Bytes ref = file_bytes(base.path() / "REF.DIA");
  const std::size_t ref_header = ref[8] | ref[9] << 8, ref_record = ref[10] | ref[11] << 8;
  // Every REF record's link cut: each REFC record is then outside.
  for (std::size_t r = 0; (ref_header + (r + 1) * ref_record) <= ref.size(); ++r) {
    ref[ref_header + r * ref_record + 1 + 20 + 4] = ' ';
    ref[ref_header + r * ref_record + 1 + 20 + 5] = ' ';
  }
  write_bytes(base.path() / "REF.DIA", ref);
  const std::string found = report(check_base(base.env, base.path()));
  EXPECT_NE(found.find("REFC.DIA: записей вне всех цепочек ссылок"), std::string::npos) << found;
  const RepairOutcome mended = repair_base(base.env, base.path());
  EXPECT_EQ(mended.status, 0) << mended.text;
  EXPECT_NE(mended.text.find("присоединено к цепочке своего слова"), std::string::npos) << mended.text;
}

// What the repair cannot mend is said as such: running it again would not help.
TEST(Repair, WhatItCannotMendIsNotSentBackToTheRepair) {
  TestBase base;
  add_cat_sentences(base);
  fs::resize_file(base.path() / "PRIST.DIA", 20);
  const RepairOutcome mended = repair_base(base.env, base.path());
  EXPECT_EQ(mended.status, 1);
  EXPECT_NE(mended.text.find("Исправить их vorna --repair не может"), std::string::npos) << mended.text;
  EXPECT_EQ(mended.text.find("Исправить то, что можно: vorna --repair"), std::string::npos) << mended.text;
}

// A disk too full for the backup: nothing is changed, and no part of the
// backup is left to take the room a retry needs.
TEST(Repair, ABackupThatDoesNotFitLeavesNothingBehind) {
  TestBase base;
  add_cat_sentences(base);
  fs::resize_file(base.path() / "SENT", 0);
  const auto before = table::testing::folder_bytes(base.path());
  table::FaultEnv full(base.env);
  for (int attempt = 0; attempt < 2; ++attempt) {
    full.fail(table::FaultEnv::Op::kWrite, 1, true);
    const RepairOutcome refused = repair_base(full, base.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.text.find("ничего не изменено"), std::string::npos) << refused.text;
    EXPECT_TRUE(table::testing::folder_bytes(base.path()) == before) << "a part of the backup was left";
  }
}

TEST(Repair, RefusesABaseAnotherCopyHasOpen) {
  TestBase base;
  base.add_sentences({w("Кошка спит на окне.")});
  fs::resize_file(base.path() / "SENT", 0);
  table::Workspace other(base.env, base.path());
  other.open_table("NSENT.DIA");  // shared, as a running copy in network mode
  const auto before = file_bytes(base.path() / "NSENT.DIA");
  const RepairOutcome refused = repair_base(base.env, base.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.text.find("открыта другой копией"), std::string::npos) << refused.text;
  for (const auto& e : fs::directory_iterator(base.path())) EXPECT_NE(e.path().extension(), ".zip");
  EXPECT_EQ(file_bytes(base.path() / "NSENT.DIA"), before);
}

}  // namespace
}  // namespace vorna::app::testing
