// Writing the starter base: tables, scrambled triads, indexes the checker
// accepts, every sentence learned with its references, the counters; the
// refusals and what a failure half-way leaves (nothing). Then the built-in
// content itself: a whole base that answers on topic.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/remind.h"
#include "base/schema.h"
#include "base/sentence_store.h"
#include "base/staging_folders.h"
#include "table/testing/fault_env.h"
#include "table/index_checker.h"
#include "table/tests/fixed_clock_env.h"
#include "table/tests/temp_folder.h"
#include "table/workspace.h"
#include "engine/engine.h"
#include "scramble/scrambler.h"
#include "starter/open_base.h"
#include "starter/starter_base.h"
#include "starter/tests/starter_test_support.h"
#include "text/codepage.h"
#include "text/window_text.h"
#include "ui/quiet_port.h"
#include "ui/scripted/scripted_front_end.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;
using starter_testing::small_sources;
using table::testing::FixedClockEnv;
using table::testing::TempFolder;
using text::operator""_866;
using text::operator""_1251;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> names_of_a_base() {
  std::vector<std::string> names{"SENT"};
  for (const TableLayout& t : base_tables()) names.push_back(t.file);
  for (const IndexLayout& ix : base_indexes()) names.push_back(ix.file);
  std::sort(names.begin(), names.end());
  return names;
}

void expect_every_index_sound(table::Env& env, const fs::path& folder) {
  const table::KeyFunctions functions = {{"KODERTR()", triad_b_key()}};
  for (const IndexLayout& ix : base_indexes()) {
    const auto faults = table::check_index(env, folder / ix.file, folder / (ix.table + ".DIA"), functions);
    EXPECT_TRUE(faults.empty()) << ix.file << ": " << faults.front();
  }
}

TEST(StarterBase, WritesTablesIndexesSentencesAndCounters) {
  TempFolder dir;
  table::PosixEnv env;
  ui::ScriptedFrontEnd ui;
  const StarterContent content = parse_starter_content(small_sources());
  write_starter_base(env, dir.path(), ui, content);

  // Only the files of a base: the folder it was made in is gone.
  EXPECT_EQ(names_in(dir.path()), names_of_a_base());
  expect_every_index_sound(env, dir.path());
  EXPECT_TRUE(ui.boxes.empty());
  ASSERT_FALSE(ui.progress_calls.empty());
  EXPECT_EQ(ui.progress_calls.back(), std::make_pair(3L, 3L));

  table::Workspace ws(env, dir.path());
  register_base_key_functions(ws);
  ws.set_soft_seek(true);
  ws.open_table("CONST.DIA");
  EXPECT_EQ(ws.num("KOLSENT1"), 3);  // the starter sentences are not new for the export
  EXPECT_EQ(ws.str("IZANJAT"), " ");
  EXPECT_EQ(ws.num("IVES1"), 12);     // const.tsv over the default
  EXPECT_EQ(ws.num("IVESTR1"), 4);    // the default where const.tsv says nothing
  EXPECT_EQ(ws.str("INET"), "НЕТ"_866);

  // WORDB is stored scrambled, and TRIADB.NTX finds a triad by its plain form.
  ws.select_free();
  ws.open_table("TRIAD.DIA");
  ws.open_index("TRIADA.NTX");
  ws.open_index("TRIADB.NTX");
  ws.set_order(2);
  ws.seek("ПЕСНЯ"_866);
  ASSERT_TRUE(ws.found());
  EXPECT_EQ(ws.str("WORDA"), "МУЗЫКА"_866 + std::string(14, ' '));
  EXPECT_NE(ws.str("WORDB").substr(0, 5), "ПЕСНЯ"_866);
  EXPECT_EQ(scramble::KODERTR(ws.str("WORDB"), 20), "ПЕСНЯ"_866 + std::string(15, ' '));

  ws.select_free();
  ws.open_table("OKON.DIA");
  ws.open_index("OKONOK.NTX");
  ws.seek("АЛА"_866);
  ASSERT_TRUE(ws.found());
  EXPECT_EQ(ws.str("ROD"), "Ж"_866);
  EXPECT_EQ(ws.num("IVESOK"), 2);

  ws.select_free();
  ws.open_table("KONDIAL.DIA");
  EXPECT_EQ(ws.reccount(), 1u);
  EXPECT_EQ(std::string(text::trim_right_spaces(ws.str("SENT"))), "ДО СВИДАНИЯ, ПРИХОДИ ЕЩЕ!"_866);

  // Every sentence stored as the text import stores it, in file order...
  ProgramState st;
  ui::QuietPort quiet;
  Context c{ws, st, quiet, env};
  ws.close_all();
  open_base_for_engine(c);
  ASSERT_EQ(st.LASTNAC, 3);
  ws.select("NSENT");
  ws.go_to(1);
  EXPECT_EQ(RSENT(c, 1, st.IFSENT), "Я ОЧЕНЬ ЛЮБЛЮ СЛУШАТЬ МУЗЫКУ ПО ВЕЧЕРАМ"_866);
  ws.go_to(2);
  EXPECT_EQ(RSENT(c, 2, st.IFSENT), "КАКУЮ МУЗЫКУ ТЫ СЛУШАЕШЬ ЧАЩЕ ВСЕГО?"_866);
  // ...with its references from the start: both music sentences under the
  // stem МУЗЫК, the cat under КОШК.
  ws.select("REF");
  ws.seek("МУЗЫК"_866);
  ASSERT_TRUE(ws.found());
  EXPECT_EQ(NUMNSENT(ws.str("NSENT01")), 1);
  EXPECT_EQ(NUMNSENT(ws.str("NSENT02")), 2);
  ws.seek("КОШК"_866);
  ASSERT_TRUE(ws.found());
  EXPECT_EQ(NUMNSENT(ws.str("NSENT01")), 3);
}

TEST(StarterBase, RefusesAFolderThatHoldsABaseOrPartOfOne) {
  for (const char* present : {"CONST.DIA", "NSENT.DIA", "SENT"}) {
    TempFolder dir;
    table::PosixEnv env;
    ui::QuietPort ui;
    {
      std::FILE* f = std::fopen((dir.path() / present).c_str(), "wb");
      std::fputs("someone's data", f);
      std::fclose(f);
    }
    try {
      write_starter_base(env, dir.path(), ui, parse_starter_content(small_sources()));
      ADD_FAILURE() << "wrote over " << present;
    } catch (const table::TableError& e) {
      EXPECT_EQ(e.file(), (dir.path() / present).string());
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{present});
  }
}

// A write that fails anywhere, in the tables, the indexes or the learning,
// leaves the folder as it was: no base that a later run would take as whole.
TEST(StarterBase, AFailureAnywhereLeavesNothingBehind) {
  const StarterContent content = parse_starter_content(small_sources());
  int writes = 0;
  {
    TempFolder dir;
    table::PosixEnv posix;
    table::FaultEnv counting(posix);
    ui::QuietPort ui;
    write_starter_base(counting, dir.path(), ui, content);
    writes = counting.count(table::FaultEnv::Op::kWrite);
  }
  ASSERT_GT(writes, 10);
  for (const int nth : {1, writes / 3, 2 * writes / 3, writes}) {
    TempFolder dir;
    table::PosixEnv posix;
    table::FaultEnv env(posix);
    ui::QuietPort ui;
    env.fail(table::FaultEnv::Op::kWrite, nth);
    EXPECT_ANY_THROW(write_starter_base(env, dir.path(), ui, content)) << "write " << nth << " of " << writes;
    EXPECT_TRUE(names_in(dir.path()).empty()) << "write " << nth << " of " << writes;
  }
}

// A run killed half-way leaves its hidden folder; the next run that succeeds
// removes it, and leaves alone the folder of a run still at work.
TEST(StarterBase, StagingFoldersOfKilledRunsGoAfterASuccess) {
  const StarterContent content = parse_starter_content(small_sources());
  TempFolder dir;
  table::PosixEnv env;
  const std::filesystem::path killed = dir.path() / ".vorna-new-base-4000001";
  std::filesystem::create_directories(killed);
  std::ofstream(killed / "NSENT.DIA") << "half";
  std::ofstream(killed / "STAGING.LCK");
  StagingFolder working(env, dir.path(), 4000002);
  EXPECT_EQ(stale_staging_folders(env, dir.path()), std::vector<std::filesystem::path>{killed});

  ui::QuietPort ui;
  write_starter_base(env, dir.path(), ui, content);
  EXPECT_FALSE(std::filesystem::exists(killed));
  EXPECT_TRUE(std::filesystem::exists(working.path()));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / (".vorna-new-base-" + std::to_string(::getpid()))));
  EXPECT_TRUE(stale_staging_folders(env, dir.path()).empty());
}

// A phrase as the turn hands it to the engine.
std::string typed(const char* utf8) {
  return text::cp1251_to_cp866(text::latin_upper(text::CONVRB(text::utf8_to_cp1251(utf8))));
}

// The content this program carries.
class BuiltInStarterBase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    table::PosixEnv env;
    ui::QuietPort ui;
    write_starter_base(env, folder_->path(), ui);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static TempFolder* folder_;
};
TempFolder* BuiltInStarterBase::folder_ = nullptr;

TEST_F(BuiltInStarterBase, EveryIndexIsSoundAndEverySentenceStored) {
  table::PosixEnv env;
  expect_every_index_sound(env, folder_->path());
  table::Workspace ws(env, folder_->path());
  ws.open_table("NSENT.DIA");
  const auto stored = static_cast<long>(ws.reccount());
  EXPECT_EQ(stored, static_cast<long>(built_in_starter_content().sentences.size()));
  ws.select_free();
  ws.open_table("CONST.DIA");
  EXPECT_EQ(ws.num("KOLSENT1"), stored);
  EXPECT_EQ(ws.str("IZANJAT"), " ");
}

// The words of a UTF-8 line: runs of letters (Latin, or any byte of a
// multi-byte character), the rest separates them.
std::vector<std::string> words_of(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  for (const char ch : line) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80 || std::isalpha(b)) {
      word += ch;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// `topic` is the start of `word`, or with a closing "=" the whole of it.
bool is_topic_word(std::string_view word, std::string_view topic) {
  if (!topic.empty() && topic.back() == '=') return word == topic.substr(0, topic.size() - 1);
  return word.starts_with(topic);
}

TEST(TopicWords, AShortStemMatchesOnlyItsWord) {
  EXPECT_EQ(words_of("VORNA: У НЕЁ КОТ, КОТОРЫЙ СПИТ."),
            (std::vector<std::string>{"VORNA", "У", "НЕЁ", "КОТ", "КОТОРЫЙ", "СПИТ"}));
  EXPECT_TRUE(is_topic_word("КОТ", "КОТ="));
  EXPECT_FALSE(is_topic_word("КОТОРЫЙ", "КОТ="));
  EXPECT_TRUE(is_topic_word("ПОГОДЕ", "ПОГОД"));
  EXPECT_FALSE(is_topic_word("НЕПОГОДА", "ПОГОД"));
}

// A few phrases, each in a new run on its own copy of the base: the answer
// is a stored sentence on the phrase's topic.
TEST_F(BuiltInStarterBase, AnswersPhrasesOnTheirTopic) {
  const struct {
    const char* phrase;
    // Words of the topic, of which the answer holds at least one: each is
    // the start of a word ("ПОГОД" is ПОГОДА, ПОГОДЕ...), or with a closing
    // "=" the whole word, where a short stem would start unrelated words
    // ("КОТ" starts КОТОРЫЙ, "РОК" РОКОВОЙ, "СОН" СОНЯ).
    std::vector<const char*> topic;
  } cases[] = {
      {"Какую музыку ты любишь слушать?", {"МУЗЫК", "ПЕСН", "МЕЛОД", "СЛУША", "ДЖАЗ", "РОК="}},
      {"Какая сегодня погода за окном?", {"ПОГОД", "ДОЖД", "СОЛН", "СНЕГ", "ОКН", "ОКОН"}},
      {"У меня дома живет рыжая кошка.",
       {"КОШК", "КОШЕК", "КОТ=", "КОТА=", "КОТЫ=", "КОТИК", "КОТЕН", "КОТЯТ", "ПИТОМ", "ЖИВОТН", "МЯУ"}},
      {"Какие книги ты читаешь перед сном?", {"КНИГ", "КНИЖ", "ЧИТА", "ЧТЕН", "РОМАН", "СНОМ=", "СОН=", "СНА="}},
  };
  for (const auto& k : cases) {
    TempFolder copy;
    FixedClockEnv env;
    env.set_seconds_since_midnight(12 * 3600 + 34 * 60 + 56);
    for (const auto& e : fs::directory_iterator(folder_->path())) env.copy(e.path(), copy.path() / e.path().filename());
    table::Workspace ws(env, copy.path());
    ProgramState st;
    ui::QuietPort ui;
    Context c{ws, st, ui, env};
    open_base_for_engine(c);
    OTVETVORNA(c, opening_request());
    const Answer answer = OTVETVORNA(c, typed(k.phrase));
    ASSERT_EQ(answer.form, Answer::Form::kLine) << k.phrase;
    const std::string shown = text::cp1251_to_utf8(answer.text);
    ASSERT_TRUE(text::begins_with(shown, "VORNA: ")) << shown;
    EXPECT_GT(shown.size(), 20u) << shown;
    const std::vector<std::string> said = words_of(shown.substr(7));
    const bool on_topic = std::any_of(k.topic.begin(), k.topic.end(), [&](std::string_view topic) {
      return std::any_of(said.begin(), said.end(), [&](const std::string& word) { return is_topic_word(word, topic); });
    });
    EXPECT_TRUE(on_topic) << k.phrase << " -> " << shown;
  }
}

}  // namespace
}  // namespace vorna
