/*
 * Checks how an empty base is created and how its settings are later overwritten. Most tests let
 * BaseFolder make a base in a temporary folder, then open its tables through a separate Workspace
 * to compare fields, records and indexes with the schema. The refusal tests call create_empty_base
 * on a folder that already holds data and confirm that the data keeps its size. Settings lists are
 * tried with one bad entry each, to show that a list is applied whole or not at all.
 */
#include "base/new_base.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/folder_making.h"
#include "base/remind.h"
#include "base/schema.h"
#include "base/staging_folders.h"
#include "table/env_wrapper.h"
#include "table/posix_env.h"
#include "table/tests/temp_folder.h"
#include "table/index_checker.h"
#include "base/tests/test_support.h"

namespace vorna {
namespace {

using namespace vorna::testing;

TEST(NewBase, EveryTableWithItsFieldsAndEveryIndex) {
  BaseFolder base;
  table::Workspace ws(base.env, base.path());
  for (const TableLayout& t : base_tables()) {
    SCOPED_TRACE(t.file);
    // A free work area for each table keeps the earlier ones open, which the select of REFC after
    // the loop depends on.
    ws.select_free();
    ws.open_table(t.file);
    ASSERT_EQ(ws.fields().size(), t.fields.size());
    for (std::size_t i = 0; i < t.fields.size(); ++i) {
      EXPECT_EQ(ws.fields()[i].name, t.fields[i].name);
      EXPECT_EQ(ws.fields()[i].type, t.fields[i].type);
      EXPECT_EQ(ws.fields()[i].width, t.fields[i].width);
    }
    // The settings record is the one record a new base has; the other tables start empty.
    EXPECT_EQ(ws.reccount(), t.file == "CONST.DIA" ? 1u : 0u);
  }
  ws.select("REFC");
  EXPECT_EQ(ws.field_count() - 2, kRefcSlots);  // KOLF
  EXPECT_TRUE(ws.has_char_field("WORD"));
  // One index key calls KODERTR(), so the checker is handed that function to compute the key from
  // a record.
  const table::KeyFunctions functions = {{"KODERTR()", triad_b_key()}};
  for (const IndexLayout& ix : base_indexes()) {
    const auto faults = table::check_index(base.env, base.file(ix.file), base.file(ix.table + ".DIA"), functions);
    // front() would be undefined on an empty list, but gtest evaluates the streamed message only
    // after a failure.
    EXPECT_TRUE(faults.empty()) << ix.file << ": " << faults.front();
  }
  EXPECT_TRUE(base.exists("SENT"));
  EXPECT_EQ(std::filesystem::file_size(base.file("SENT")), 0u);

  // Opened as a conversation opens it (alone): nothing missing, nothing to say.
  ws.close_all();
  auto copy = base.opened();
  EXPECT_TRUE(copy->st.IESTIND);
  EXPECT_TRUE(copy->st.IRAZRSAM);
  EXPECT_TRUE(copy->ui.infos().empty());
}

TEST(NewBase, SettingsRecordHoldsTheDefaults) {
  BaseFolder base;
  table::Workspace ws(base.env, base.path());
  ws.open_table("CONST.DIA");
  EXPECT_EQ(ws.str("KOD"), "DEKOD");
  EXPECT_EQ(ws.str("IZANJAT"), " ");
  EXPECT_EQ(ws.str("INET"), "НЕТ"_866);
  const std::pair<const char*, long> numbers[] = {
      {"KOLSENT1", 0}, {"LASTSENT", 0}, {"KOLDIAL", 0}, {"KODERT", 0},   {"KM", 0},
      {"ISHSENT", 1},  {"IVES1", 10},   {"IVESTR1", 4}, {"IVESTR2", 2},  {"IOMON", 3},
      {"IVESTRAD", 2}, {"IVESPRI", 1},  {"IVESPAR", 3}, {"IVESVOPR", 2}, {"IVESDL", 3},
      {"OCVIH", 3},    {"IVESLA", 0}};
  for (const auto& [field, value] : numbers) EXPECT_EQ(ws.num(field), value) << field;
  // Three text fields and 17 numbers are checked above, so a default added without a check here
  // breaks the count.
  EXPECT_EQ(const_defaults().size(), 20u);  // one per CONST field
}

TEST(NewBase, RefusesAFolderThatHoldsABase) {
  BaseFolder base;
  // The extra record makes NSENT.DIA longer than a newly created one, so an overwrite would show
  // in the file size.
  base.append("NSENT.DIA", {{{"NPOZ", "3"}}});
  const auto before = std::filesystem::file_size(base.file("NSENT.DIA"));
  try {
    create_empty_base(base.env, base.path());
    FAIL() << "a second base was written over the first";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("CONST.DIA"), std::string::npos) << e.what();
  }
  EXPECT_EQ(std::filesystem::file_size(base.file("NSENT.DIA")), before);
}

TEST(NewBase, RefusesToOverwriteSentencesWithoutASettingsTable) {
  table::testing::TempFolder dir;
  table::PosixEnv env;
  const auto sent = dir.path() / "SENT";
  // The temporary stream closes at the end of this statement, so the six bytes are on disk before
  // the base is attempted.
  std::ofstream(sent, std::ios::binary) << "BODIES";
  EXPECT_THROW(create_empty_base(env, dir.path()), table::TableError);
  EXPECT_EQ(std::filesystem::file_size(sent), 6u);
  // The refusal has to come before any table is made, or half a base would be left beside the old
  // sentences.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "NSENT.DIA"));
}

TEST(NewBase, CreatesAMissingFolder) {
  table::testing::TempFolder dir;
  table::PosixEnv env;
  create_empty_base(env, dir.path() / "a" / "b");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "a" / "b" / "CONST.DIA"));
}

// A folder step the system refuses (a full disk here, through the Env) while
// the base folder or the hidden staging folder inside it is made: the user
// reads the folder they gave and the cause, never the staging folder's name.
TEST(NewBase, FolderThatCannotBeMadeIsNamedAsTheUserGaveIt) {
  class FullDisk final : public table::EnvWrapper {
   public:
    FullDisk(table::Env& base, std::string refused) : EnvWrapper(base), refused_(std::move(refused)) {}
    void create_folder(const std::filesystem::path& path) override {
      // rfind from position 0 matches only at the start of the name, so a prefix is enough to
      // catch a staging folder whatever its ending.
      if (path.filename().string().rfind(refused_, 0) == 0) throw table::IoError(path.string(), "на диске нет места");
      EnvWrapper::create_folder(path);
    }

   private:
    std::string refused_;
  };
  table::testing::TempFolder dir;
  table::PosixEnv posix;
  const std::filesystem::path chosen = dir.path() / "chosen";
  for (const char* refused : {"chosen", ".vorna-new-base-"}) {
    SCOPED_TRACE(refused);
    FullDisk env(posix, refused);
    try {
      StagingFolder staging(env, chosen, 42);
      ADD_FAILURE() << "made";
    } catch (const FolderNotMade& e) {
      const std::string said = e.what();
      // The space after the path proves that the name ends there; a path going on into the staging
      // folder would have a separator instead.
      EXPECT_NE(said.find(chosen.string() + " "), std::string::npos) << said;
      EXPECT_NE(said.find("на диске нет места"), std::string::npos) << said;
      EXPECT_EQ(said.find(".vorna-new-base"), std::string::npos) << said;
    }
  }
}

TEST(ConstSettings, OverridesAndRefusals) {
  BaseFolder base;
  table::Workspace ws(base.env, base.path());
  write_const_settings(ws, {{"KOD", "ZAKOD"}, {"IVES1", "25"}, {"OCVIH", "-3"}});
  EXPECT_EQ(ws.area_of("CONST"), 0);  // opened for the write only

  // Each list begins with a valid IVES1 of 7 and ends with the entry to be refused. Were settings
  // written one by one, the 7 would reach the table before the error; the check for 25 below rules
  // that out.
  const std::vector<Setting> bad[] = {
      {{"IVES1", "7"}, {"NOSUCH", "1"}},  // unknown field, after a good one
      {{"IVES1", "7"}, {"IVESDL", "x1"}},
      {{"IVES1", "7"}, {"IVESDL", ""}},
      {{"IVES1", "7"}, {"IVESDL", "12345"}},  // N4
      {{"IVES1", "7"}, {"KOD", "ZAKODX"}},    // C5
  };
  for (const auto& settings : bad) {
    SCOPED_TRACE(settings.back().first + "=" + settings.back().second);
    try {
      write_const_settings(ws, settings);
      ADD_FAILURE() << "accepted";
    } catch (const table::TableError& e) {
      EXPECT_EQ(e.file(), "CONST.DIA");
    }
  }
  ws.select_free();
  ws.open_table("CONST.DIA");
  EXPECT_EQ(ws.str("KOD"), "ZAKOD");
  EXPECT_EQ(ws.num("IVES1"), 25);  // no bad list changed anything
  EXPECT_EQ(ws.num("OCVIH"), -3);
  EXPECT_EQ(ws.num("IVESDL"), 3);
}

}  // namespace
}  // namespace vorna
