// The content sources: what is kept of a valid set, and every kind of fault
// named with its file and line.
#include <gtest/gtest.h>

#include "starter/content_parser.h"
#include "starter/tests/starter_test_support.h"
#include "text/codepage.h"

namespace vorna {
namespace {

using starter_testing::small_sources;
using text::operator""_866;
using text::operator""_1251;

// The literals carry the code page each value is expected in: _1251 for sentences, _866 for table
// values. Comparing against converted bytes pins the conversion as well as the text.
TEST(StarterContentParser, KeepsEveryRecordInStoredFormWithItsLine) {
  const StarterContent c = parse_starter_content(small_sources());

  // ASSERT stops the test here on a wrong count, since the indexing below would otherwise read
  // past the end of the vector.
  ASSERT_EQ(c.sentences.size(), 3u);
  // Sentences stay as typed (window text): the import path prepares them.
  EXPECT_EQ(c.sentences[0].text, "Я очень люблю слушать музыку по вечерам."_1251);
  EXPECT_EQ(c.sentences[0].line, 3);
  EXPECT_EQ(c.sentences[2].line, 6);

  ASSERT_EQ(c.words.size(), 2u);
  EXPECT_EQ(c.words[1].WORD, "МУЗЫКА"_866);  // upper-cased like a typed word
  // LEN is the stem length, not the word length: 5 of the 6 letters of МУЗЫКА leave the stem
  // МУЗЫК.
  EXPECT_EQ(c.words[1].LEN, 5);
  ASSERT_EQ(c.endings.size(), 3u);
  // Joining the five text columns checks them in one comparison: АЛ, ГЛ, -, М, Е.
  EXPECT_EQ(c.endings[0].OK + c.endings[0].TYP + c.endings[0].PAD + c.endings[0].ROD + c.endings[0].CHI,
            "АЛГЛ-МЕ"_866);
  EXPECT_EQ(c.endings[2].IVESOK, 3);
  ASSERT_EQ(c.triads.size(), 2u);
  EXPECT_EQ(c.triads[1].WORDA, "МУЗЫКА"_866);
  EXPECT_EQ(c.triads[1].WORDS, "А"_866);
  EXPECT_EQ(c.triads[1].WORDB, "ПЕСНЯ"_866);  // plain: scrambling is the writer's
  ASSERT_EQ(c.pairs.size(), 1u);
  EXPECT_EQ(c.pairs[0].WORDB, "ЗВЕЗДЫ"_866);
  ASSERT_EQ(c.farewells.size(), 1u);
  // Unlike a sentence, a farewell is already upper case and CP866 here, because
  // write_content_tables puts it into KONDIAL as it stands.
  EXPECT_EQ(c.farewells[0].text, "ДО СВИДАНИЯ, ПРИХОДИ ЕЩЕ!"_866);
  EXPECT_EQ(c.prefixes.size(), 2u);
  EXPECT_EQ(c.homonyms.size(), 2u);
  EXPECT_EQ(c.samoob.size(), 1u);
  // Comparing the whole vector also fixes the order of the settings and shows that no defaults are
  // mixed in at this stage.
  const std::vector<Setting> settings{{"IVES1", "12"}, {"INET", "НЕТ"_866}};
  EXPECT_EQ(c.settings, settings);
}

TEST(StarterContentParser, ToleratesWindowsLineEndsAByteOrderMarkAndNoFinalLineEnd) {
  ContentSources s = small_sources();
  // The hex escape ends at Л because that is not a hex digit; a word starting with a Latin A to F
  // would be swallowed into it.
  s["homonyms.txt"] = "\xEF\xBB\xBFЛУК\r\nКЛЮЧ";
  s["sentences.txt"] = "Какую музыку ты слушаешь чаще всего?\r\n\r\n   \r\nМоя кошка спит на подоконнике.";
  const StarterContent c = parse_starter_content(s);
  ASSERT_EQ(c.homonyms.size(), 2u);
  EXPECT_EQ(c.homonyms[0].text, "ЛУК"_866);
  EXPECT_EQ(c.homonyms[1].text, "КЛЮЧ"_866);
  ASSERT_EQ(c.sentences.size(), 2u);
  EXPECT_EQ(c.sentences[1].line, 4);
  EXPECT_EQ(c.sentences[0].text, "Какую музыку ты слушаешь чаще всего?"_1251);
}

// Each case replaces one file of the valid set; the fault must name the file
// and line and say what is wrong.
TEST(StarterContentParser, NamesEachFaultWithItsFileAndLine) {
  const struct {
    const char* file;
    std::string text;
    // Matched as a substring, so it may stop in the middle of the message, as "(5" does.
    const char* fault;
  } cases[] = {
      {"sentences.txt", "Какую музыку ты слушаешь чаще всего?\nЯ устал от долгого дождя.\n",
       "sentences.txt:2: speaks of the speaker in the masculine"},
      {"sentences.txt", "Ну, привет.\n", "sentences.txt:1: too short to be learned"},
      {"sentences.txt", "Я люблю  музыку по вечерам!\n#\nя люблю музыку по вечерам!\n",
       "sentences.txt:3: the sentence \"Я ЛЮБЛЮ МУЗЫКУ ПО ВЕЧЕРАМ!\" is already listed on line 1"},
      {"sentences.txt", "Какую музыку\tты слушаешь?\n", "sentences.txt:1: a control character"},
      {"endings.tsv", "АЛ\tГЛ\t-\tМ\t2\n", "endings.tsv:1: 5 TAB-separated fields where 6 are expected"},
      {"endings.tsv", "ОВАНИЕ\tСУ\tИ\tС\tЕ\t3\n", "endings.tsv:1: OK \"ОВАНИЕ\" is longer than its field (5"},
      {"endings.tsv", "А\tСУ\tИ\tЖ\tЕ\t3\n", "endings.tsv:1: the ending \"А\" is shorter than 2 letters"},
      {"endings.tsv", "АЛ\tГЛ\t-\tМ\tЕ\tдва\n", "endings.tsv:1: IVESOK \"два\" is not a whole number"},
      {"endings.tsv", "АЛ\tГЛ\t-\tМ\tЕ\t2\nал\tГЛ\t-\tЖ\tЕ\t2\n",
       "endings.tsv:2: the ending \"АЛ\" is already listed on line 1"},
      {"endings.tsv", "АЛ\tГЛ\t\tМ\tЕ\t2\n", "endings.tsv:1: PAD is empty"},
      {"words.tsv", "ТЕБЯ\t0\t0\n", "words.tsv:1: LEN 0 gives no stem"},
      {"words.tsv", "ОН\t2\t0\n", "words.tsv:1: \"ОН\" is shorter than 3 letters"},
      {"words.tsv", "ТЕБЯ\t100\t0\n", "words.tsv:1: LEN 100 does not fit its field (2 digits)"},
      {"triads.tsv", "ЧАЙ НИК\tМ\tКУХНЯ\n", "triads.tsv:1: WORDA \"ЧАЙ НИК\" holds a word separator"},
      {"triads.tsv", "КОШКА\tЧ\tХВОСТ\n# again\nКошка\tА\tхвост\n",
       "triads.tsv:3: the triad \"КОШКА - ХВОСТ\" is already listed on line 1"},
      {"triads.tsv", "КОШКА\tЧЧ\tХВОСТ\n", "triads.tsv:1: WORDS \"ЧЧ\" is longer than its field (1"},
      {"pairs.tsv", "СОЛНЦЕ\tЛУНА\tНЕБО\tЗВЁЗДЫ☺\n", "pairs.tsv:1: a character that the window's code page"},
      {"farewells.txt", std::string(201, 'A') + "\n", "farewells.txt:1: longer than the field SENT"},
      {"const.tsv", "IVES9\t3\n", "const.tsv:1: CONST has no field \"IVES9\""},
      {"const.tsv", "IVES1\t99999\n", "const.tsv:1: IVES1 99999 does not fit its field (4 digits)"},
      {"const.tsv", "IVES1\t3\nIVES1\t4\n", "const.tsv:2: IVES1 is already set on line 1"},
      {"const.tsv", "KOD\tDEKODER\n", "const.tsv:1: KOD \"DEKODER\" is longer than its field (5"},
  };
  for (const auto& k : cases) {
    // A fresh valid set for each case keeps one case's fault out of the next.
    ContentSources s = small_sources();
    s[k.file] = k.text;
    try {
      parse_starter_content(s);
      // ADD_FAILURE records the failure and lets the loop go on to the remaining cases.
      ADD_FAILURE() << "accepted: " << k.file << ": " << k.text;
    } catch (const ContentError& e) {
      // Exactly one fault also shows that the bent line sets off no follow-up messages; the check
      // must precede faults()[0].
      ASSERT_EQ(e.faults().size(), 1u) << e.what();
      EXPECT_NE(e.faults()[0].find(k.fault), std::string::npos) << e.faults()[0] << "\nwanted: " << k.fault;
    }
  }
}

// Parsing must carry on after a bad line and after a bad file: two faults in words.tsv and one for
// the missing pairs.tsv make three.
TEST(StarterContentParser, ReportsEveryFaultOfEveryFileAtOnce) {
  ContentSources s = small_sources();
  // Erasing the entry makes the file missing, which is not the same as a file with empty text.
  s.erase("pairs.tsv");
  s["words.tsv"] = "ТЕБЯ\tx\t0\nОН\t2\t0\n";
  try {
    parse_starter_content(s);
    FAIL() << "accepted";
  } catch (const ContentError& e) {
    ASSERT_EQ(e.faults().size(), 3u) << e.what();
    // what() is searched rather than faults() by index, so the test does not depend on the order
    // of the files.
    EXPECT_NE(std::string(e.what()).find("words.tsv:1: LEN \"x\" is not a whole number"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("words.tsv:2:"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("pairs.tsv:0: the file is missing"), std::string::npos);
  }
}

}  // namespace
}  // namespace vorna
