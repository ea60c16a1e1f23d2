// The measurement's own parts: the development-set file, the rule by which
// an answer follows a topic, and a run that must notice a repeated answer.
#include <gtest/gtest.h>

#include "app/turn.h"
#include "base/context.h"
#include "base/program_state.h"
#include "base/table/posix_env.h"
#include "base/table/tests/temp_folder.h"
#include "base/table/workspace.h"
#include "quality/dev_set.h"
#include "quality/quality_run.h"
#include "quality/topic_measure.h"
#include "starter/content_parser.h"
#include "starter/open_base.h"
#include "starter/starter_base.h"
#include "starter/tests/starter_test_support.h"
#include "text/codepage.h"
#include "ui/quiet_port.h"

namespace vorna::quality {
namespace {

using starter_testing::small_sources;
using table::testing::TempFolder;
using text::operator""_866;

TEST(DevSet, ConversationsAreSplitByHeadersAndBlankLines) {
  const auto set = parse_dev_set(
      "# the set\n# conversation погода\nКакая сегодня погода?\nИдет дождь.\n\n"
      "Я люблю кошек.\n# a comment\nА ты?\n\n\n# conversation пусто\n\n# conversation книги\nЧто ты читаешь?",
      "phrases.txt");
  ASSERT_EQ(set.size(), 3u);
  EXPECT_EQ(set[0].name, "погода");
  ASSERT_EQ(set[0].phrases.size(), 2u);
  EXPECT_EQ(set[0].phrases[1].line, 4);
  EXPECT_EQ(set[1].name, "#2");  // unnamed: its number
  EXPECT_EQ(set[1].phrases.size(), 2u);
  EXPECT_EQ(set[2].name, "книги");
  EXPECT_EQ(text::cp1251_to_utf8(set[2].phrases[0].text), "Что ты читаешь?");
}

TEST(DevSet, FaultsNameTheLine) {
  EXPECT_THROW(parse_dev_set("\n# only comments\n", "p.txt"), std::runtime_error);
  try {
    parse_dev_set("Привет!\nСмайлик ☺ тебе.\n", "p.txt");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("p.txt:2: ", 0), 0u) << e.what();
  }
}

TEST(TopicMeasure, StemsAgreeWhenTheShorterBeginsTheLongerWithFourLettersOrMore) {
  EXPECT_TRUE(TopicMeasure::stems_agree("МУЗЫК"_866, "МУЗЫКА"_866));
  EXPECT_TRUE(TopicMeasure::stems_agree("КОШК"_866, "КОШК"_866));
  EXPECT_FALSE(TopicMeasure::stems_agree("КОТ"_866, "КОТЫ"_866));
  EXPECT_FALSE(TopicMeasure::stems_agree("ЛИСА"_866, "ЛИСТ"_866));
}

TEST(TopicMeasure, TopicIsContentStemsAndTheirTriadAssociations) {
  TempFolder dir;
  table::PosixEnv env;
  ui::QuietPort ui;
  write_starter_base(env, dir.path(), ui, parse_starter_content(small_sources()));
  table::Workspace ws(env, dir.path());
  ProgramState st;
  Context c{ws, st, ui, env};
  open_base_for_engine(c);
  TopicMeasure measure(c);

  const auto topic = measure.topic_of(app::prepare_phrase(text::utf8_to_cp1251("Какую музыку ты слушаешь?")));
  const auto has = [&](const char* stem) {
    return std::find(topic.begin(), topic.end(), text::utf8_to_cp866(stem)) != topic.end();
  };
  EXPECT_TRUE(has("МУЗЫК"));
  EXPECT_TRUE(has("СЛУШАЕ"));
  EXPECT_TRUE(has("ПЕСН"));    // МУЗЫКА - ПЕСНЯ in the triads
  EXPECT_FALSE(has("КАКУ"));   // a function word
  EXPECT_EQ(topic.size(), 3u);

  EXPECT_EQ(TopicMeasure::shared_stem(measure.content_stems("ЛЮБИМЫЕ ПЕСНИ ДЕТСТВА"_866), topic), "ПЕСН"_866);
  EXPECT_EQ(TopicMeasure::shared_stem(measure.content_stems("КОШКА СПИТ НА ОКНЕ"_866), topic), "");
}

// Three stored sentences cannot answer five turns without repeating one.
TEST(QualityRun, ReportsARepeatedAnswer) {
  TempFolder dir;
  table::PosixEnv env;
  ui::QuietPort ui;
  write_starter_base(env, dir.path() / "starter", ui, parse_starter_content(small_sources()));
  const auto set = parse_dev_set("Расскажи про музыку.\nА кошки?\nЕще про музыку!\nИ снова кошки.\nПока!\n", "p.txt");
  const auto results = run_dev_set(env, dir.path() / "starter", dir.path(), set);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(results[0].turns.size(), 5u);
  int repeats = 0;
  for (const TurnResult& t : results[0].turns) {
    EXPECT_FALSE(t.answer.empty());
    EXPECT_FALSE(t.persona_break) << t.answer;
    repeats += t.repeated;
  }
  EXPECT_GT(repeats, 0);
  EXPECT_TRUE(results[0].turns[0].random_share > 0);
}

}  // namespace
}  // namespace vorna::quality
