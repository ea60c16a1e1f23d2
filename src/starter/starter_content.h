// The content of the starter base: every record the loader writes, already in
// the form it is stored in. Parsed and checked from data/starter/ when the
// program is built (content_parser.h); the executable carries the result.
//
// Word-table values are CP866 upper case, prepared the way a typed phrase is
// (CONVRB, Latin upper case, CP1251 -> CP866), so that a table word and the
// same word in a phrase compare equal. Sentences stay window text (CP1251):
// they go through the text-import path, which prepares them itself.
// Every row keeps its line in its source file, for error messages.
#pragma once

#include <string>
#include <vector>

#include "base/schema.h"

namespace vorna {

struct StarterEnding {   // OKON
  std::string OK, TYP, PAD, ROD, CHI;
  long IVESOK = 0;
  int line = 0;
};

struct StarterWord {     // WORDL
  std::string WORD;
  long LEN = 0, VES = 0;
  int line = 0;
};

struct StarterTriad {    // TRIAD; WORDB plain here, scrambled when stored
  std::string WORDA, WORDS, WORDB;
  int line = 0;
};

struct StarterPair {     // PARW
  std::string WORD1, WORD2, WORDA, WORDB;
  int line = 0;
};

struct StarterItem {     // one-column tables: PRIST, OMON, SAMOOB, KONDIAL
  std::string text;
  int line = 0;
};

struct StarterSentence {
  std::string text;  // CP1251, as a person would type it
  int line = 0;
};

struct StarterContent {
  std::vector<StarterSentence> sentences;
  std::vector<StarterEnding> endings;
  std::vector<StarterWord> words;
  std::vector<StarterItem> prefixes, homonyms, samoob, farewells;
  std::vector<StarterTriad> triads;
  std::vector<StarterPair> pairs;
  // CONST fields that override the defaults of const_defaults().
  std::vector<Setting> settings;
};

// The source file of each part, as named in error messages.
namespace starter_files {
inline constexpr const char* kSentences = "sentences.txt";
inline constexpr const char* kEndings = "endings.tsv";
inline constexpr const char* kWords = "words.tsv";
inline constexpr const char* kPrefixes = "prefixes.txt";
inline constexpr const char* kHomonyms = "homonyms.txt";
inline constexpr const char* kTriads = "triads.tsv";
inline constexpr const char* kPairs = "pairs.tsv";
inline constexpr const char* kFarewells = "farewells.txt";
inline constexpr const char* kSamoob = "samoob.txt";
inline constexpr const char* kConst = "const.tsv";
inline constexpr const char* kAll[] = {kSentences, kEndings, kWords,     kPrefixes, kHomonyms,
                                       kTriads,    kPairs,   kFarewells, kSamoob,   kConst};
}  // namespace starter_files

// The content built into this executable (generated from data/starter/).
// Built once, on first use.
const StarterContent& built_in_starter_content();

}  // namespace vorna
