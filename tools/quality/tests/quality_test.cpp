// The measurement's own parts: the development-set file, the plain stems, each
// detector of the judgement, the tallies and limits, and a run that must
// notice a repeated answer.
#include <gtest/gtest.h>

#include "app/turn_cycle.h"
#include "base/context.h"
#include "base/program_state.h"
#include "table/posix_env.h"
#include "table/tests/temp_folder.h"
#include "table/workspace.h"
#include "quality/courtesy.h"
#include "quality/dev_set.h"
#include "quality/quality_run.h"
#include "quality/figures.h"
#include "quality/plain_stems.h"
#include "quality/turn_judgement.h"
#include "quality/why.h"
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

TEST(PlainStems, EndingsComeOffAndFunctionWordsDropOut) {
  const PlainStems stems;
  const auto utf8 = [](const std::vector<std::string>& v) {
    std::string all;
    for (const std::string& s : v) all += (all.empty() ? "" : " ") + text::cp866_to_utf8(s);
    return all;
  };
  const std::pair<const char*, const char*> cases[] = {
      {"Какую музыку ты слушаешь?", "МУЗЫК СЛУША"},
      {"Я люблю кошек, а ты?", "КОШЕК"},
      {"Мы гуляли вдвоём до рассвета.", "ГУЛЯ ВДВО РАССВЕТ"},  // Ё read as Е: the ending comes off as in "вдвоем"
      {"Кот и чай", "КОТ ЧАЙ"},
      {"Учиться, учусь!", "УЧИ УЧУ"},
      {"Ты можешь это сделать?", "СДЕЛА"},
      {"Людей с детьми", "ЛЮД ДЕТ"},  // the instrumental in -ьми of людей, детей
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(utf8(stems.content_stems(text)), expected) << text;

  const std::tuple<const char*, const char*, bool> pairs[] = {
      {"МУЗЫК", "МУЗЫКАЛЬН", true}, {"ИГР", "ИГРА", true}, {"КОШК", "КОШК", true},
      {"КОТ", "КОТОР", false},      {"ЛИСА", "ЛИСТ", false}, {"ГУ", "ГУЛ", false},
      {"КОШЕК", "КОШК", true},      {"ПЕСЕН", "ПЕСНЯ", true}, {"ВЕСЕЛ", "ВЕСЕЛИ", true},  // a fleeting vowel
  };
  for (const auto& [a, b, agree] : pairs)
    EXPECT_EQ(PlainStems::agree(text::utf8_to_cp866(a), text::utf8_to_cp866(b)), agree) << a << " " << b;
}

// Each detector on small hand-made turns: the answer, the phrase and the one
// before it, and what must and must not be flagged.
TEST(TurnJudgement, EachDetectorFiresAndHoldsItsFire) {
  const PlainStems stems;
  struct Case {
    const char* previous;  // "" for the first turn
    const char* phrase;
    const char* answer;
    int links;
    bool echo, question, answered, lag, persona;
  };
  const Case cases[] = {
      // echo: the same words; most of the answer's stems; a question handed back
      {"", "У тебя есть домашние животные?", "У тебя есть домашние животные?", 2, true, true, false, false, false},
      {"", "Мы гуляли вдвоем до рассвета.", "Вдвоем гуляли до самого рассвета!", 3, true, false, false, false, false},
      {"", "Ты любишь кошек?", "А ты любишь кошек?", 1, true, true, false, false, false},
      {"", "Что ты делаешь, когда тебе скучно?", "Что ты обычно делаешь, когда тебе грустно?", 0, true, true, false,
       false, false},
      {"", "Привет! Как тебя зовут?", "Как тебя зовут? Мне хочется знать твое имя.", 1, true, true, false, false,
       false},
      // her own words for the question, answered at once, are a statement;
      // the same question turned to the person is handed back
      {"", "Кто тебя создал?", "Кто меня создал? Люди, которые любят слова.", 1, false, true, true, false, false},
      {"", "Что такое любовь?", "Что такое любовь? По-моему, это забота.", 1, false, true, true, false, false},
      {"", "Кто тебя создал?", "Кто тебя создал? Расскажи, мне интересно.", 1, true, true, false, false, false},
      {"", "Ты любишь кошек?", "Кошки милые. А у тебя есть кошка?", 1, false, true, false, false, false},
      // not echo: shares one stem and says something of its own
      {"", "Ты любишь кошек?", "Кошки спят по шестнадцать часов в сутки.", 1, false, true, true, false, false},
      // a question answered with a question of its own is not answered
      {"", "Какую музыку ты слушаешь?", "А какие песни нравятся тебе?", 0, false, true, false, false, false},
      {"", "Я люблю кошек.", "Кошки спят по шестнадцать часов в сутки.", 1, false, false, false, false, false},
      // a statement about something else does not answer; "Как дела?" takes any
      {"", "Ты любишь кошек?", "Море летом теплое.", 0, false, true, false, false, false},
      {"", "Как твои дела?", "Море летом теплое.", 0, false, true, true, false, false},
      // lag: the answer belongs to the phrase before
      {"Я пью чай с лимоном.", "Завтра поеду на море.", "Чай с лимоном согревает.", 0, false, false, false, true,
       false},
      {"Я пью чай с лимоном.", "Завтра поеду на море.", "Море летом теплое.", 1, false, false, false, false, false},
      // persona: a masculine "я", or nothing said
      {"", "Расскажи о себе.", "Я вчера был в кино.", 0, false, false, false, false, true},
      {"", "Расскажи о себе.", "Я рад тебя видеть.", 0, false, false, false, false, true},
      {"", "Расскажи о себе.", "Я не пришел вовремя.", 0, false, false, false, false, true},
      {"", "Расскажи о себе.", "Я была в кино, а он был дома.", 0, false, false, false, false, false},
      {"", "Расскажи о себе.", "Я, кажется, влюбилась.", 0, false, false, false, false, false},
      {"", "Расскажи о себе.", ".", 0, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    const std::string previous = c.previous;
    const TurnJudgement j = judge_turn(stems, c.phrase, c.answer, previous.empty() ? nullptr : &previous);
    SCOPED_TRACE(std::string(c.phrase) + " -> " + c.answer);
    EXPECT_EQ(j.links, c.links);
    EXPECT_EQ(j.echo, c.echo);
    EXPECT_EQ(j.question, c.question);
    EXPECT_EQ(j.answered, c.answered);
    EXPECT_EQ(j.lag, c.lag);
    EXPECT_EQ(j.persona_break, c.persona);
  }
}

TEST(Figures, TalliesSharesAndAnswersGivenInTwoConversations) {
  const auto turn = [](const char* answer, int links, bool question, bool answered) {
    TurnResult t;
    t.answer = answer;
    t.judgement.links = links;
    t.judgement.question = question;
    t.judgement.answered = answered;
    return t;
  };
  std::vector<ConversationResult> results(2);
  results[0].turns = {turn("Кошки спят.", 1, true, true), turn("Чай согревает.", 2, true, false)};
  results[1].turns = {turn("Кошки спят.", 0, false, false), turn("Море теплое.", 1, false, false)};
  results[1].turns[1].judgement.lag = true;
  results[1].turns[1].repeated = true;

  const Figures f = tally(results);
  double v = 0;
  const std::pair<const char*, double> expected[] = {
      {"on_topic", 75}, {"single_word", 50}, {"questions_answered", 50}, {"lag", 50},
      {"shared_across", 50}, {"repeats", 1}, {"echo", 0},
  };
  for (const auto& [name, value] : expected) {
    ASSERT_TRUE(f.value(name, v)) << name;
    EXPECT_DOUBLE_EQ(v, value) << name;
  }
  EXPECT_EQ(tally(results, 0).shared_across, 1);  // one conversation, counted against all

  const auto limits = parse_limits("# floors\non_topic >= 75\nlag <= 40\n\nrepeats<=1\n", "limits.txt");
  ASSERT_EQ(limits.size(), 3u);
  EXPECT_EQ(broken_limits(f, limits), "lag is 50.0, the limit is <= 40.0\n");
}

TEST(TurnJudgement, AnAnswerThatMostlyRepeatsAnEarlierOneIsARestatement) {
  const PlainStems stems;
  const std::string earlier = "Говорят, что смех продлевает жизнь и молодость.";
  EXPECT_TRUE(restates(stems, "Смех продлевает жизнь, так говорят врачи.", earlier));
  EXPECT_TRUE(restates(stems, "Говорят, что смех продлевает жизнь и молодость!", earlier));
  // one stem in common, or two of five, is another thought
  EXPECT_FALSE(restates(stems, "Смех полезен детям.", earlier));
  EXPECT_FALSE(restates(stems, "Смех и молодость нужны поэтам, художникам и музыкантам.", earlier));
}

TEST(Courtesy, KindsOfAPhraseAndWhatMeetsThem) {
  EXPECT_EQ(courtesy_kinds("Ну всё, пока, до завтра"), unsigned{kGoodbye});
  EXPECT_EQ(courtesy_kinds("Пока-пока!"), unsigned{kGoodbye});
  EXPECT_EQ(courtesy_kinds("Я пока не знаю, что выбрать."), 0u);  // "пока" of time
  EXPECT_EQ(courtesy_kinds("Спасибо, что выслушала. Спокойной ночи!"), unsigned{kThanks | kGoodbye});
  EXPECT_EQ(courtesy_kinds("Добрый вечер, Ворна."), unsigned{kGreeting});
  EXPECT_EQ(courtesy_kinds("Приветствую!"), unsigned{kGreeting});
  EXPECT_EQ(courtesy_kinds("Какой добрый фильм!"), 0u);

  EXPECT_TRUE(courtesy_met(kGoodbye, "Пока, до встречи!"));
  EXPECT_FALSE(courtesy_met(kGoodbye, "Добрый вечер!"));
  EXPECT_TRUE(courtesy_met(kThanks, "Пожалуйста, мне было приятно."));
  EXPECT_TRUE(courtesy_met(kThanks, "До свидания!"));
  EXPECT_FALSE(courtesy_met(kGreeting, "Детский фильм для семейного вечера."));
}

TEST(Courtesy, EachCourtesyPhraseIsPlayedLateAfterOtherPhrases) {
  const auto set = parse_dev_set(
      "# conversation a\nПривет!\nКакая погода?\nИдет дождь.\n\n"
      "# conversation b\nЯ люблю кошек.\nКошки спят.\nСпасибо, пока!\n",
      "phrases.txt");
  const std::vector<DevConversation> late = courtesy_conversations(set);
  ASSERT_EQ(late.size(), 2 * courtesy_turns().size());
  for (std::size_t i = 0; i < late.size(); ++i) {
    const DevConversation& c = late[i];
    const int turn = courtesy_turns()[i % courtesy_turns().size()];
    EXPECT_EQ(c.name, std::string(i < courtesy_turns().size() ? "greeting@" : "goodbye@") + std::to_string(turn));
    ASSERT_EQ(c.phrases.size(), static_cast<std::size_t>(turn));
    for (std::size_t k = 0; k + 1 < c.phrases.size(); ++k)
      EXPECT_EQ(courtesy_kinds(text::cp1251_to_utf8(c.phrases[k].text)), 0u);
  }
  // the second courtesy phrase starts its earlier turns at the second conversation
  EXPECT_EQ(text::cp1251_to_utf8(late[courtesy_turns().size() + 1].phrases[0].text), "Я люблю кошек.");

  std::vector<ConversationResult> results(2);
  results[0].name = "goodbye@20";
  results[0].turns.push_back({"Пока!", "Пока, приходи еще!", {}, 0, false, false, false, {}});
  results[1].name = "goodbye@20";
  results[1].turns.push_back({"Пока!", "Кошки спят весь день.", {}, 0, false, false, false, {}});
  const auto t = tally_courtesy(results);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].kind, "goodbye");
  EXPECT_EQ(t[0].turn, 20);
  EXPECT_EQ(t[0].played, 2);
  EXPECT_EQ(t[0].met, 1);
}

TEST(Figures, ConversationsAreTalliedByTheKindTheirNameBegins) {
  std::vector<ConversationResult> results(3);
  results[0].name = "her-возраст";
  results[1].name = "feelings-усталость";
  results[2].name = "her-кто-ты";
  for (ConversationResult& r : results) r.turns.resize(r.name.size() % 3 + 1);
  EXPECT_EQ(conversation_kinds(results), (std::vector<std::string>{"her", "feelings"}));
  EXPECT_EQ(tally_kind(results, "her").turns, static_cast<long>(results[0].turns.size() + results[2].turns.size()));
  EXPECT_EQ(tally_kind(results, "feelings").turns, static_cast<long>(results[1].turns.size()));
  EXPECT_EQ(tally_kind(results, "goodbye").turns, 0);
}

TEST(Figures, LimitFaultsNameTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"on_topic >= 80\nechoes <= 5\n", "limits.txt:2: no figure is called \"echoes\""},
      {"\nlag = 5\n", "limits.txt:2: expected \"<figure> >= <value>\" or \"<figure> <= <value>\""},
      {"lag <= 5 %\n", "limits.txt:1: \"5 %\" is not a number"},
      {"lag <=\n", "limits.txt:1: \"\" is not a number"},
  };
  for (const auto& [file, fault] : cases) {
    try {
      parse_limits(file, "limits.txt");
      ADD_FAILURE() << file;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), fault);
    }
  }
}

// The weight a sentence had at the choice of turn 2, split by where it came
// from: earlier phrases and answers carry, this phrase adds by kind of entry,
// and what her answer of turn 2 adds after the choice is left out.
TEST(Why, WeightAtChoiceSplitsTheGainsByOrigin) {
  const PlainStems stems;
  const PhraseWords phrase(stems, "Я ЛЮБЛЮ КОШКУ?"_866);
  const auto gain = [](int turn, bool own, long long w, const char* entry_utf8, bool whole) {
    Gain g;
    g.turn = turn, g.own = own, g.weight = w, g.entry = text::utf8_to_cp866(entry_utf8), g.whole_word = whole;
    return g;
  };
  const std::vector<Gain> gains = {
      gain(0, true, 1, "ЧАЙ", true),          // the opening
      gain(1, false, 100, "КОШК", true),      // an earlier phrase
      gain(1, true, 3, "КОШК", true),         // her earlier answer
      gain(2, false, 40, "КОШК", true),       // this phrase: a content word
      gain(2, false, 30, "ЛЮБЛ", true),       // a word the measure calls a function word
      gain(2, false, 20, "МЫШ", false),       // an association
      gain(2, false, 8, "ВОПРО", false),      // the cue of "?"
      gain(2, true, 500, "КОШК", true),       // her answer of this turn: after the choice
      gain(3, false, 700, "КОШК", true),      // a later turn
  };
  const WeightParts p = weight_at_choice(gains, 2, phrase);
  const std::pair<int, long long> expected[] = {{kCarriedPhrases, 100}, {kCarriedAnswers, 4},
                                                {kContentWords, 40},    {kFunctionWords, 30},
                                                {kAssociations, 20},    {kCueWords, 8}};
  for (const auto& [part, value] : expected) EXPECT_EQ(p.part[part], value) << part_name(part);
  EXPECT_EQ(p.total(), 202);
}

TEST(Why, CaseAndMainCause) {
  EXPECT_EQ(why_case(1, 5), WhyCase::kOneStem);  // one stem is all the phrase offers
  EXPECT_EQ(why_case(0, 0), WhyCase::kOneStem);
  EXPECT_EQ(why_case(3, 0), WhyCase::kNoSentence);
  EXPECT_EQ(why_case(3, 2), WhyCase::kLost);

  const auto parts = [](std::initializer_list<long long> v) {
    WeightParts p;
    std::copy(v.begin(), v.end(), p.part.begin());
    return p;
  };
  // carried by phrases, by answers, content, function, associations, cues
  const std::pair<std::pair<WeightParts, WeightParts>, Cause> cases[] = {
      {{parts({900, 0, 40, 0, 0, 0}), parts({100, 0, 80, 0, 0, 0})}, Cause::kCarriedPhrases},
      {{parts({0, 0, 40, 0, 90, 0}), parts({0, 0, 80, 0, 10, 0})}, Cause::kAssociations},
      {{parts({50, 0, 40, 60, 0, 0}), parts({0, 0, 80, 0, 0, 0})}, Cause::kFunctionWords},  // the larger lead
      {{parts({0, 0, 40, 0, 0, 9}), parts({0, 0, 40, 0, 0, 0})}, Cause::kCueWords},
      {{parts({0, 0, 40, 0, 0, 0}), parts({0, 0, 40, 0, 0, 0})}, Cause::kNone},  // a tie: the later sentence won
  };
  for (const auto& [weights, cause] : cases)
    EXPECT_EQ(main_cause(weights.first, weights.second), cause) << cause_name(cause);
}

// Four stored sentences cannot answer five turns without repeating one; one
// of them speaks of her in the masculine, which the run must flag.
TEST(QualityRun, ReportsARepeatedAnswerAndABrokenPersona) {
  TempFolder dir;
  table::PosixEnv env;
  ui::QuietPort ui;
  auto sources = small_sources();
  sources["sentences.txt"] += "Я сам выбираю музыку на вечер.\n";
  write_starter_base(env, dir.path() / "starter", ui, parse_starter_content(sources));
  const auto set = parse_dev_set("Расскажи про музыку.\nА кошки?\nЕще про музыку!\nИ снова кошки.\nПока!\n", "p.txt");
  const auto results = run_dev_set(env, dir.path() / "starter", dir.path(), set);
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(results[0].turns.size(), 5u);
  int repeats = 0, broken = 0;
  for (const TurnResult& t : results[0].turns) {
    EXPECT_FALSE(t.answer.empty());
    const bool masculine = t.answer.find("Я САМ") != std::string::npos;
    EXPECT_EQ(t.judgement.persona_break, masculine) << t.answer;
    repeats += t.repeated;
    broken += t.judgement.persona_break;
  }
  EXPECT_GT(repeats, 0);
  EXPECT_GT(broken, 0);
  EXPECT_TRUE(results[0].turns[0].random_share > 0);
  EXPECT_EQ(tally(results).persona, broken);
}

}  // namespace
}  // namespace vorna::quality
