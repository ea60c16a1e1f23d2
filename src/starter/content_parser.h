// Reading the UTF-8 sources of the starter base (data/starter/) into the
// records the loader writes, and refusing content the base could not hold
// faithfully. Runs when the program is built (the content generator), so a
// fault stops the build with the file and line; the tests run it on fixtures.
//
// Source format: UTF-8, one record a line, lines that begin with "#" and
// blank lines skipped, fields separated by one TAB:
//   sentences.txt  a sentence              farewells.txt  a farewell phrase
//   endings.tsv    OK TYP PAD ROD CHI IVESOK
//   words.tsv      WORD LEN VES            triads.tsv     WORDA RELATION WORDB
//   pairs.tsv      WORD1 WORD2 WORDA WORDB const.tsv      FIELD VALUE
//   prefixes.txt, homonyms.txt, samoob.txt: one word a line
//
// Refused, each fault named "<file>:<line>: <what>":
//  - a file missing, a wrong number of fields, a character CP1251 cannot
//    hold, a control character;
//  - a word that is empty, holds a word separator (it could never match a
//    word of a phrase) or is wider than its field; a number that is not a
//    whole number or does not fit its field;
//  - an ending outside 2-5 letters, a listed word shorter than 3 letters
//    (the word list is searched by a word's first 3 letters), a stem length
//    below 1; a key listed twice (ending, word, prefix, homonym, SAMOOB
//    word, farewell, triad A-B, pair WORD1-WORD2);
//  - a CONST field the base does not have, or set twice;
//  - a sentence the text import would not learn: 10 characters or fewer
//    once prepared, or one that speaks of the speaker in the masculine
//    (POLFRAZ "1М"); a sentence the same as an earlier one once upper-cased
//    with its blanks folded.
#pragma once

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "starter/starter_content.h"

namespace vorna {

class ContentError : public std::runtime_error {
 public:
  explicit ContentError(std::vector<std::string> faults);
  // Every fault found, "<file>:<line>: <what>" (line 0: the whole file).
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  std::vector<std::string> faults_;
};

// File name (as in starter_files) -> its UTF-8 text.
using ContentSources = std::map<std::string, std::string>;

// Throws ContentError listing every fault of every file.
StarterContent parse_starter_content(const ContentSources& sources);

// The same without throwing: every fault is appended to `faults`, and what
// could be read comes back (a row with a fault of its own is left out, a key
// listed twice is kept), so a checker can go on to the content's own rules.
StarterContent read_starter_content(const ContentSources& sources, std::vector<std::string>& faults);

// The content files found in `folder`; a missing one is left out (the parser
// names it), as is one that cannot be read.
ContentSources read_content_folder(const std::filesystem::path& folder);

// What the program makes of a line of window text (CP1251), in CP866:
// stored_form is a typed phrase's form (text::typed_phrase), so a listed word
// equals the same word in a phrase; import_form is what the text import
// analyses for a sentence line (text_import_line, trimmed).
std::string stored_form(std::string_view window);
std::string import_form(std::string_view window);

}  // namespace vorna
