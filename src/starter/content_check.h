// The checker of the starter content (data/starter/): everything the build's
// parser refuses (content_parser.h: file formats, field widths, keys listed
// twice, sentences the import would not learn) and, on top of it, the rules
// the team holds the content to. The words are judged by the program's own
// routines over the content's own word tables (content_words.h), so there is
// one implementation of each rule of the analysis.
//
// Faults, each "<file>:<line>: <what>" (line 0: the whole file):
//  - sentences.txt: fewer sentences than the floor; more questions (lines
//    ending in "?") than the ceiling allows; fewer topics ("# name" lines)
//    than the floor; a line outside 13-200 characters, with blanks around
//    it, with a character other than letters (no Ё), digits and , . : ; ! ?
//    - ( ) % + =, or ending in "..";
//    a line in which VORNA speaks of herself in the masculine in a way
//    POLFRAZ cannot see ("я рад", "я был", "я сам", a past tense after Я);
//  - farewells.txt: the same line rules (5-200 characters), and the import's
//    length and POLFRAZ "1М", which the parser checks for sentences only;
//  - every word of a word table not written in upper-case Russian letters;
//    a prefix longer than 8 letters;
//  - endings.tsv: a TYP, PAD, ROD or CHI outside the documented codes, an
//    IVESOK outside 0-3, and a sample word of ContentRules that OKON
//    classes wrongly;
//  - words.tsv: a LEN longer than the word, a VES other than 0;
//  - triads.tsv: an unknown relation letter, a word associated with itself,
//    two words of one stem (the triad adds nothing), a word without a stem;
//    pairs.tsv: a word without a stem;
//  - const.tsv: a field of CONST left unset; KOD other than DEKOD, IZANJAT
//    not empty, INET beginning with ДА;
//  - a table with fewer (or more) rows than its bounds in ContentRules.
// Warnings: a sentence that nearly copies an earlier one (three content
// stems or more shared, three quarters or more of each one's; ContentRules),
// a line that addresses the person with a gender (ты устал), a
// topic named twice, a word A of triads spelt several ways for one stem (a
// triad scan stops at the first key that does not match).
#pragma once

#include <string>
#include <vector>

#include "starter/content_parser.h"

namespace vorna {

// The sizes and sample words the team set for the content. Tests pass small
// ones.
struct ContentRules {
  struct Range {
    long least, most;
  };
  long least_sentences = 5000;
  long question_percent = 15;  // at most this share of the sentences
  long least_topics = 40;
  Range endings{400, 700};
  Range words{300, 900};
  Range prefixes{40, 60};
  Range homonyms{100, 300};
  Range samoob{10, 30};
  long least_triads = 1000;
  Range pairs{100, 200};
  Range farewells{30, 50};
  // Sentences sharing this many content stems or more, three quarters or
  // more of each one's, are flagged as near copies (0: not looked for).
  int near_copy_stems = 3;
  // Words whose ending class the analysis relies on (UTF-8, blank-separated):
  // a verb's mark is its gender, a noun's or adjective's its case. A
  // masculine past tense after Я marks a masculine speaker; nominative nouns
  // and adjectives give the bonuses. Each shows the fault when its ending is
  // missing or shadowed by a longer one.
  struct Samples {
    std::string type, mark, words;
  };
  std::vector<Samples> samples{
      {"ГЛ", "М",
       "СКАЗАЛ ХОТЕЛ БЫЛ ПОШЕЛ ГОВОРИЛ ВЕРНУЛ ГУЛЯЛ УЧИЛСЯ ВЕРНУЛСЯ ЗАБЫЛ СМОГ ПОМОГ УСТАЛ ПОНЯЛ ВИДЕЛ "
       "ПРИШЕЛ ЛЕГ ВЫРОС ЗАМЕРЗ ОШИБСЯ"},
      {"ГЛ", "Ж", "СКАЗАЛА ХОТЕЛА БЫЛА ПОШЛА ГОВОРИЛА ВЕРНУЛА УЧИЛАСЬ УСТАЛА СМОГЛА ПОНЯЛА ВИДЕЛА"},
      {"СУ", "И",
       "КНИГА СОБАКА МАШИНА ЖУРНАЛ ВОКЗАЛ СЕРИАЛ ЗНАНИЕ МНЕНИЕ СЧАСТЬЕ ПОГОДА МУЗЫКА ДЕВОЧКА УЧИТЕЛЬ "
       "ПИСАТЕЛЬ КРОКОДИЛ ОТВЕТ СОВЕТ"},
      {"ПР", "И", "КРАСНЫЙ СИНИЙ БОЛЬШОЙ ДОБРАЯ НОВОЕ ХОРОШИЕ СТАРЫЕ ЛЕТНИЕ"},
  };
};

struct ContentCheck {
  std::vector<std::string> faults;    // "<file>:<line>: <what>", UTF-8
  std::vector<std::string> warnings;  // "<file>:<line>: warning: <what>"
  std::vector<std::string> summary;   // the sizes of the content, a line each
  // With a report asked for: the sentences of each topic, the share of
  // sentences a triad reaches, and the most frequent stems with their forms
  // (what to add to words.tsv when long forms get a stem of their own).
  std::string report;
};

ContentCheck check_starter_content(const ContentSources& sources, const ContentRules& rules = {},
                                   bool with_report = false);

}  // namespace vorna
