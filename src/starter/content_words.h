// The program's own word routines asked about the words of a starter content:
// the stem (MIMA over the content's WORDL), the ending class (OKON over its
// OKON), the gender of a phrase (POLFRAZ) and the word walk. What the content
// checker says of a word is therefore what the program will do with it;
// nothing here re-implements a rule of the analysis.
//
// Owns a scratch folder holding an empty base into which the content's tables
// are written by the same loader as a new base's (write_content_tables), with
// WORDL and OKON open on their indexes; the folder goes with the object.
// Nothing of it is synced to the disk: it is thrown away.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "starter/starter_content.h"

namespace vorna {

struct ProgramState;

class ContentWords {
 public:
  // Throws TableError when the scratch base cannot be made or opened.
  explicit ContentWords(const StarterContent& content);
  ~ContentWords();
  ContentWords(const ContentWords&) = delete;
  ContentWords& operator=(const ContentWords&) = delete;

  // Words and phrases are CP866 upper case (stored form).
  // Stem length (MIMA's lower bound); 0 when the word has no stem.
  int stem_length(std::string_view word);
  // The stem itself ("" when none).
  std::string stem(std::string_view word);
  // OKON's class (TYP PAD ROD CHI at their widths), "СУ" when no ending fits.
  std::string ending_class(std::string_view word);
  // POLFRAZ's mark: "1М", "1Ж", "2М", "2Ж" or "00".
  std::string phrase_gender(std::string_view phrase);
  // WORDLEN: 0 for a word too short to be analysed.
  int significant_length(std::string_view word) const;
  // For walking a phrase's words (PhraseWords).
  const ProgramState& state() const;

 private:
  struct Open;
  std::filesystem::path folder_;
  std::unique_ptr<Open> open_;
};

}  // namespace vorna
