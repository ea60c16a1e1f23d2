#include "base/remind.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "table/index_checker.h"
#include "base/tests/test_support.h"
#include "scramble/scrambler.h"

namespace vorna {
namespace {

using namespace vorna::testing;

const char* const kAllIndexes[] = {"WORDLW.NTX", "TRIADA.NTX", "TRIADB.NTX", "PRIST.NTX",
                                   "OMONW.NTX",  "OKONOK.NTX", "REFW.NTX",   "PARW1.NTX",
                                   "PARW2.NTX",  "SAMOOBW.NTX"};
// What OPENALL erases when an index is missing, and what it leaves.
const char* const kErased[] = {"PARW1.NTX", "PARW2.NTX",  "REFW.NTX",  "OKONOK.NTX",
                               "PRIST.NTX", "TRIADA.NTX", "WORDLW.NTX"};

std::string stored_wordb(std::string_view plain) { return scramble::KODERTR(plain, 20); }

// Every index file present is a sound tree holding every record of its table
// under the key its record gives.
void expect_sound_indexes(BaseFolder& base) {
  const table::KeyFunctions functions = {{"KODERTR()", triad_b_key()}};
  for (const IndexLayout& ix : base_indexes()) {
    if (!base.exists(ix.file)) continue;
    const auto faults = table::check_index(base.env, base.file(ix.file), base.file(ix.table + ".DIA"), functions);
    EXPECT_TRUE(faults.empty()) << ix.file << ": " << faults.front();
  }
}

// A small base with data in the indexed tables, so that the rebuilt indexes
// can be checked by seeks.
struct SmallBase : BaseFolder {
  explicit SmallBase(const std::vector<Setting>& settings) : BaseFolder(settings) {
    append("TRIAD.DIA", {{{"WORDA", "ДОМ"_866}, {"WORDB", stored_wordb("КОТ"_866)}, {"WORDS", "A"}},
                         {{"WORDA", "КОТ"_866}, {"WORDB", stored_wordb("МЫШЬ"_866)}, {"WORDS", "B"}}});
    append("OMON.DIA", {{{"WORD", "ЯБЛОКО"_866}}, {{"WORD", "БАНК"_866}}});
    append("PARW.DIA", {{{"WORD1", "ЧЕРНЫЙ"_866}, {"WORD2", "ХЛЕБ"_866}},
                        {{"WORD1", "БЕЛЫЙ"_866}, {"WORD2", "ДОМ"_866}}});
    std::vector<std::vector<std::pair<std::string, std::string>>> sentences;
    for (int i = 1; i <= 1234; ++i) sentences.push_back({{"NPOZ", std::to_string(i)}});
    append("NSENT.DIA", sentences);
  }
};

struct MissingCase {
  std::vector<const char*> removed;
  const char* izanjat;          // UTF-8; "Д" = in use
  const char* natural_table;    // stays in natural order until the rebuild
};

TEST(Rebuild, MissingIndexLeadsToTheRebuild) {
  const MissingCase cases[] = {
      {{"OMONW.NTX"}, "Д", "OMON"},
      {{"TRIADA.NTX"}, "Д", "TRIAD"},   // TRIADB.NTX without TRIADA.NTX
      {{"TRIADB.NTX"}, "Д", "TRIAD"},   // TRIADA.NTX without TRIADB.NTX
      {{"PARW2.NTX"}, "Д", "PARW"},
      {{"SAMOOBW.NTX"}, " ", "SAMOOB"},  // looked for only when not in use
  };
  for (const MissingCase& m : cases) {
    SCOPED_TRACE(m.removed.front());
    SmallBase base({{"INET", "ДА"_866}, {"IZANJAT", text::utf8_to_cp866(m.izanjat)}});
    for (const char* f : m.removed) std::filesystem::remove(base.file(f));
    auto copy = base.opened();

    EXPECT_FALSE(copy->st.IESTIND);
    copy->ws.select(m.natural_table);
    EXPECT_EQ(copy->ws.order(), 0);
    for (const char* f : kErased) EXPECT_FALSE(base.exists(f)) << f;
    for (const char* f : {"TRIADB.NTX", "OMONW.NTX"}) {
      const bool was_removed = std::find(m.removed.begin(), m.removed.end(),
                                         std::string_view(f)) != m.removed.end();
      EXPECT_EQ(base.exists(f), !was_removed) << f << " is not erased";
    }

    copy->ws.select("REFC");
    REMIND(copy->c);
    EXPECT_EQ(copy->ws.alias(), "REFC");  // the caller's table again
    for (const char* f : kAllIndexes) EXPECT_TRUE(base.exists(f)) << f;
    for (const char* t : {"WORDL", "TRIAD", "PRIST", "OMON", "OKON", "REF", "PARW"}) {
      copy->ws.select(t);
      EXPECT_EQ(copy->ws.order(), 1) << t;
    }
    EXPECT_EQ(copy->ws.num_of("CONST", "LASTSENT"), 1234);
    ASSERT_FALSE(copy->ui.progress_calls.empty());
    EXPECT_EQ(copy->ui.progress_calls.back().first, copy->ui.progress_calls.back().second);

    // The plain word B finds its triad through the second order.
    copy->ws.select("TRIAD");
    copy->ws.set_order(2);
    copy->ws.seek("МЫШЬ"_866);
    EXPECT_TRUE(copy->ws.found());
    EXPECT_EQ(copy->ws.recno(), 2u);
    copy->ws.set_order(1);
    copy->ws.seek("КОТ"_866);
    EXPECT_TRUE(copy->ws.found());
    EXPECT_EQ(copy->ws.recno(), 2u);

    // OMON and PARW are navigated by their indexes again.
    copy->ws.select("OMON");
    copy->ws.go_top();
    EXPECT_EQ(copy->ws.str("WORD").substr(0, 4), "БАНК"_866);
    copy->ws.select("PARW");
    copy->ws.set_order(2);
    copy->ws.seek("ДОМ"_866);
    EXPECT_TRUE(copy->ws.found());
    EXPECT_EQ(copy->ws.recno(), 2u);

    // A second start finds every index, and each is sound.
    copy.reset();
    expect_sound_indexes(base);
    EXPECT_TRUE(base.opened()->st.IESTIND);
  }
}

TEST(Rebuild, DeclinedSettingsLockKeepsLastSentButNotTheOldIndexes) {
  SmallBase base({{"INET", "ДА"_866}, {"IZANJAT", "Д"_866}, {"LASTSENT", "7"}});
  std::filesystem::remove(base.file("OMONW.NTX"));
  auto copy = base.opened();
  ASSERT_FALSE(copy->st.IESTIND);

  table::Workspace other(base.env, base.path());
  other.open_table("CONST.DIA");
  ASSERT_TRUE(other.rlock());
  copy->ui.answers = {false};
  REMIND(copy->c);
  EXPECT_EQ(copy->ui.questions().size(), 1u);
  EXPECT_EQ(copy->ws.num_of("CONST", "LASTSENT"), 7);
  for (const char* f : kAllIndexes) {
    if (std::string_view(f) != "SAMOOBW.NTX") {
      EXPECT_TRUE(base.exists(f)) << f;
    }
  }
}

TEST(Rebuild, SamoobIsLeftAloneWhenTheBaseIsInUse) {
  SmallBase base({{"INET", "ДА"_866}, {"IZANJAT", "Д"_866}});
  std::filesystem::remove(base.file("SAMOOBW.NTX"));
  std::filesystem::remove(base.file("OMONW.NTX"));
  auto copy = base.opened();
  REMIND(copy->c);
  EXPECT_FALSE(base.exists("SAMOOBW.NTX"));
  EXPECT_TRUE(base.exists("OMONW.NTX"));
}

}  // namespace
}  // namespace vorna
