// The content checker: a small valid content passes untouched, and each kind
// of fault (or warning) is named with its file and line once one line or file
// of it is bent.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "starter/content_check.h"

namespace vorna {
namespace {

// Every size bound small, and a sample word for each class the fixture has.
ContentRules small_rules() {
  ContentRules r;
  r.least_sentences = 4;
  r.question_percent = 25;
  r.least_topics = 2;
  r.endings = r.words = r.prefixes = r.homonyms = r.samoob = r.pairs = r.farewells = {1, 10};
  r.least_triads = 1;
  r.samples = {{"ГЛ", "М", "СКАЗАЛ"}, {"ГЛ", "Ж", "СКАЗАЛА"}, {"СУ", "И", "КОШКА"}};
  return r;
}

// Four sentences in two topics (lines 3, 4, 6, 7), one of them a question.
ContentSources valid_sources() {
  return {
      {"sentences.txt",
       "## notes\n# музыка\n"
       "Я очень люблю слушать музыку по вечерам.\n"
       "Какую музыку ты слушаешь чаще всего?\n"
       "# кошки\n"
       "Моя кошка спит на теплом подоконнике.\n"
       "Кошки любят тепло и мягкие подушки.\n"},
      {"endings.tsv", "# OK TYP PAD ROD CHI IVESOK\nАЛ\tГЛ\t-\tМ\tЕ\t1\nАЛА\tГЛ\t-\tЖ\tЕ\t1\nКА\tСУ\tИ\tЖ\tЕ\t3\n"},
      {"words.tsv", "ТЕБЯ\t4\t0\nМУЗЫКА\t5\t0\nКОТ\t3\t0\n"},
      {"prefixes.txt", "ПРИ\nПОД\n"},
      {"homonyms.txt", "ЛУК\nКЛЮЧ\n"},
      {"triads.tsv", "КОШКА\tЧ\tХВОСТ\nМУЗЫКА\tА\tПЕСНЯ\nКОТ\tА\tМЫШЬ\n"},
      {"pairs.tsv", "СОЛНЦЕ\tЛУНА\tНЕБО\tЗВЕЗДЫ\n"},
      {"farewells.txt", "До свидания, приходи еще!\n"},
      {"samoob.txt", "ВОРНА\n"},
      {"const.tsv",
       "KOD\tDEKOD\nIZANJAT\t\nINET\tНЕТ\nKOLSENT1\t0\nLASTSENT\t0\nKOLDIAL\t0\nKODERT\t0\nKM\t0\n"
       "ISHSENT\t10\nIVES1\t30\nIVESTR1\t3\nIVESTR2\t0\nIOMON\t28\nIVESTRAD\t1\nIVESPRI\t1\nIVESPAR\t3\n"
       "IVESVOPR\t4\nIVESDL\t3\nOCVIH\t100\nIVESLA\t0\n"},
  };
}

std::string all_of(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

TEST(StarterContentCheck, PassesAValidContentAndSaysHowBigItIs) {
  const ContentCheck c = check_starter_content(valid_sources(), small_rules());
  EXPECT_TRUE(c.faults.empty()) << all_of(c.faults);
  EXPECT_TRUE(c.warnings.empty()) << all_of(c.warnings);
  ASSERT_EQ(c.summary.size(), 2u);
  EXPECT_EQ(c.summary[0], "sentences 4 (1 questions) in 2 topics; POLFRAZ marks 00 4");
  EXPECT_NE(c.summary[1].find("triads 3 (А 2, Ч 1), pairs 1"), std::string::npos) << c.summary[1];
  EXPECT_TRUE(c.report.empty());
}

// Each case appends a line to one file of the valid content (in const.tsv:
// sets a field anew), or replaces the file; the fault (or warning) must come
// out naming file and line.
TEST(StarterContentCheck, NamesEachFaultWithItsFileAndLine) {
  enum How { kAppend, kReplace };
  enum Kind { kFault, kWarning };
  const struct {
    const char* file;
    How how;
    std::string text;
    Kind kind;
    const char* found;
  } cases[] = {
      // sentences.txt: the line rules (line 8 is the appended one)
      {"sentences.txt", kAppend, "Мне нравится эта песня — она о любви.", kFault,
       "sentences.txt:8: characters not allowed (—)"},
      {"sentences.txt", kAppend, "Ёжик живет в лесу под старой елью.", kFault,
       "sentences.txt:8: characters not allowed (Ё)"},
      {"sentences.txt", kAppend, " Моя кошка любит спать на диване.", kFault,
       "sentences.txt:8: blanks before or after the text"},
      {"sentences.txt", kAppend, "Кошки спят!", kFault, "sentences.txt:8: length 11 outside 13-200"},
      {"sentences.txt", kAppend, "Кошка спит, а я думаю о разном..", kFault, "sentences.txt:8: ends in several dots"},
      {"sentences.txt", kAppend, "Я сегодня очень рад тебя видеть.", kFault,
       "sentences.txt:8: VORNA speaks of herself in the masculine (РАД)"},
      {"sentences.txt", kAppend, "Я вчера читал интересную книгу.", kFault,
       "sentences.txt:8: VORNA speaks of herself in the masculine (ЧИТАЛ)"},
      // a fault of the build's parser comes through as well
      {"sentences.txt", kAppend, "Я устал от долгого дождя.", kFault,
       "sentences.txt:8: speaks of the speaker in the masculine (POLFRAZ 1М)"},
      {"sentences.txt", kAppend, "Ты, наверное, устал после работы.", kWarning,
       "sentences.txt:8: warning: addresses the person with a gender (POLFRAZ 00, УСТАЛ)"},
      {"sentences.txt", kAppend, "# музыка\nМузыка помогает мне думать о хорошем.", kWarning,
       "sentences.txt:8: warning: the topic \"музыка\" is already named on line 2"},
      {"sentences.txt", kAppend, "Моя кошка мирно спит на теплом подоконнике.", kWarning,
       "sentences.txt:8: warning: a near copy of line 6 (4 stems shared, of its 5 and 4)"},
      // sentences.txt: the sizes
      {"sentences.txt", kReplace, "# a\nКакую музыку ты слушаешь?\nМоя кошка спит на диване.\n# b\n"
                                  "Кошки любят тепло и покой.\nА твоя кошка любит тепло?\n", kFault,
       "sentences.txt:0: 2 of 4 sentences are questions (50.0 %), at most 25 % allowed"},
      {"sentences.txt", kReplace, "# a\nМоя кошка спит на диване.\n# b\nКошки любят тепло и покой.\n"
                                  "Я люблю музыку по вечерам.\n", kFault,
       "sentences.txt:0: 3 sentences, at least 4 expected"},
      {"sentences.txt", kReplace, "# a\nМоя кошка спит на диване.\nКошки любят тепло и покой.\n"
                                  "Я люблю музыку по вечерам.\nМузыка помогает мне думать.\n", kFault,
       "sentences.txt:0: 1 topics, at least 2 expected"},
      // farewells.txt: the line rules and the import's, which the parser
      // applies to sentences only
      {"farewells.txt", kAppend, "Пока!", kFault, "farewells.txt:2: too short to be learned"},
      {"farewells.txt", kAppend, "Я пианист, до встречи!", kFault,
       "farewells.txt:2: speaks of the speaker in the masculine (POLFRAZ 1М)"},
      {"farewells.txt", kAppend, "До встречи / пока!", kFault, "farewells.txt:2: characters not allowed (/)"},
      {"farewells.txt", kReplace, "", kFault, "farewells.txt:0: 0 phrases, 1-10 expected"},
      // endings.tsv
      {"endings.tsv", kAppend, "ЫЙ\tПП\tИ\tМ\tЕ\t1", kFault, "endings.tsv:5: unknown TYP \"ПП\""},
      {"endings.tsv", kAppend, "ЫЙ\tПР\tЯ\tМ\tЕ\t1", kFault, "endings.tsv:5: unknown PAD \"Я\""},
      {"endings.tsv", kAppend, "ЫЙ\tПР\tИ\tХ\tЕ\t1", kFault, "endings.tsv:5: unknown ROD \"Х\""},
      {"endings.tsv", kAppend, "ЫЙ\tПР\tИ\tМ\tД\t1", kFault, "endings.tsv:5: unknown CHI \"Д\""},
      {"endings.tsv", kAppend, "ЫЙ\tПР\tИ\tМ\tЕ\t5", kFault, "endings.tsv:5: IVESOK 5 outside 0-3"},
      {"endings.tsv", kAppend, "ый\tПР\tИ\tМ\tЕ\t1", kFault,
       "endings.tsv:5: OK \"ый\" is not written in upper-case Russian letters"},
      {"endings.tsv", kReplace, "АЛ\tГЛ\t-\tМ\tЕ\t1\nКА\tСУ\tИ\tЖ\tЕ\t3\n", kFault,
       "endings.tsv:0: СКАЗАЛА is classed \"СУ\", expected ГЛ of gender Ж"},
      // words.tsv
      {"words.tsv", kAppend, "ДОМ\t5\t0", kFault, "words.tsv:4: LEN 5 is longer than ДОМ"},
      {"words.tsv", kAppend, "ДОМ\t3\t1", kFault, "words.tsv:4: VES 1 must be 0"},
      {"words.tsv", kAppend, "ЁЖИК\t3\t0", kFault, "words.tsv:4: WORD \"ЁЖИК\" is not written in upper-case Russian"},
      // one-word lists
      {"prefixes.txt", kAppend, "ЭЛЕКТРОНО", kFault, "prefixes.txt:3: \"ЭЛЕКТРОНО\" is longer than 8 letters"},
      {"homonyms.txt", kAppend, "коса", kFault, "homonyms.txt:3: the word \"коса\" is not written in upper-case"},
      {"samoob.txt", kReplace, "", kFault, "samoob.txt:0: 0 rows, 1-10 expected"},
      // triads.tsv
      {"triads.tsv", kAppend, "КОШКА\tЯ\tМЫШЬ", kFault, "triads.tsv:4: unknown relation letter \"Я\""},
      {"triads.tsv", kAppend, "ПЕСНЯ\tА\tПЕСНЯ", kFault, "triads.tsv:4: ПЕСНЯ associated with itself"},
      {"triads.tsv", kAppend, "КОШКА\tЕ\tКОШКИ", kFault,
       "triads.tsv:4: КОШКА and КОШКИ have the same stem КОШК: the triad adds nothing"},
      {"triads.tsv", kAppend, "ЧАЙ\tА\tЛИМОН", kFault, "triads.tsv:4: ЧАЙ has no stem"},
      {"triads.tsv", kAppend, "КОШКИ\tА\tМОЛОКО", kWarning,
       "triads.tsv:4: warning: word A КОШКИ has the stem КОШК of КОШКА (line 1)"},
      {"triads.tsv", kReplace, "", kFault, "triads.tsv:0: 0 triads, at least 1 expected"},
      // pairs.tsv
      {"pairs.tsv", kAppend, "СОЛНЦЕ\tЛЕС\tНЕБО\tЗВЕЗДЫ", kFault, "pairs.tsv:2: ЛЕС has no stem"},
      {"pairs.tsv", kAppend, "ДОЖДЬ\tПРОГУЛКА\tЗОНТ\tлужа", kFault,
       "pairs.tsv:2: WORDB \"лужа\" is not written in upper-case"},
      // const.tsv
      {"const.tsv", kAppend, "KOD\tABCDE", kFault, "const.tsv:1: KOD must be DEKOD"},
      {"const.tsv", kAppend, "IZANJAT\tX", kFault, "const.tsv:2: IZANJAT must be empty"},
      {"const.tsv", kAppend, "INET\tДА", kFault, "const.tsv:3: INET must not begin with ДА"},
      {"const.tsv", kReplace, "KOD\tDEKOD\n", kFault, "const.tsv:0: IVESLA is not set"},
  };
  for (const auto& k : cases) {
    ContentSources s = valid_sources();
    if (k.how == kReplace) {
      s[k.file] = k.text;
    } else if (std::string(k.file) == "const.tsv") {
      // A field set again replaces the line that set it (a second one would
      // be the parser's fault instead).
      const std::string field = k.text.substr(0, k.text.find('\t'));
      std::string& all = s[k.file];
      const std::size_t at = all.find(field + "\t");
      all.replace(at, all.find('\n', at) - at, k.text);
    } else {
      s[k.file] += k.text + "\n";
    }
    const ContentCheck c = check_starter_content(s, small_rules());
    const std::vector<std::string>& wanted = k.kind == kFault ? c.faults : c.warnings;
    const std::vector<std::string>& other = k.kind == kFault ? c.warnings : c.faults;
    const bool named = std::any_of(wanted.begin(), wanted.end(),
                                   [&](const std::string& w) { return w.find(k.found) != std::string::npos; });
    // A line added brings its own fault and nothing else; a file replaced
    // may bring more (a const.tsv of one line leaves every other field unset).
    const bool alone = k.how == kReplace || (wanted.size() == 1 && other.empty());
    EXPECT_TRUE(named && alone)
        << k.file << " + " << k.text << "\nwanted: " << k.found << "\nfaults:\n"
        << all_of(c.faults) << "warnings:\n" << all_of(c.warnings);
  }
}

TEST(StarterContentCheck, ReportsTopicsTriadReachAndTheFormsOfEachStem) {
  const ContentCheck c = check_starter_content(valid_sources(), small_rules(), true);
  EXPECT_NE(c.report.find("     2  музыка\n     2  кошки\n"), std::string::npos) << c.report;
  EXPECT_NE(c.report.find("in a triad: 4 of 4 (100.0 %)"), std::string::npos) << c.report;
  // МУЗЫКУ gets the stem of МУЗЫКА (5 letters, words.tsv) by the letter rules.
  EXPECT_NE(c.report.find("  МУЗЫК       2  МУЗЫКУ:2\n"), std::string::npos) << c.report;
  EXPECT_NE(c.report.find("  КОШК        2  КОШКА:1 КОШКИ:1\n"), std::string::npos) << c.report;
}

}  // namespace
}  // namespace vorna
