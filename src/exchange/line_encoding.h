// The encoding of one line of a phrase file, decided line by line: a file
// edited in several places often holds UTF-8 lines beside lines in a
// single-byte Russian code page, and reading it whole in one encoding would
// store half its lines as garbage.
//
// A line that is well-formed UTF-8 beyond ASCII is UTF-8: Russian text in a
// single-byte code page almost never forms a whole line of it (its small
// letters would have to come in lead-and-continuation runs), while an emoji
// line in UTF-8 reads as Russian letters in CP866. Other lines are read in
// the file's single-byte code page: CP1251, or CP866
// when more of the file's single-byte Russian lines read as Russian only in
// CP866 than only in CP1251. A line "fits" a code page when every byte beyond
// ASCII is a Russian letter or a sign Russian text uses (quotes, dashes, the
// ellipsis, №) there; the mojibake of UTF-8 read as CP1251 never does.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorna::exchange {

enum class CodePage { kCp1251, kCp866 };

// Fed a line's bytes in order (in as many pieces as the reader has), tells
// what the line is. Holds no bytes, so a line of any length is classified.
class LineEncoding {
 public:
  void feed(unsigned char b);
  // Call once the line has ended (before reading the answers below).
  void finish();
  void reset() { *this = LineEncoding(); }

  bool ascii() const { return !high_; }
  bool utf8() const { return utf8_faults_ == 0 && pending_ == 0; }
  bool fits(CodePage page) const { return page == CodePage::kCp1251 ? fits_1251_ : fits_866_; }
  bool russian(CodePage page) const {
    return page == CodePage::kCp1251 ? fits_1251_ && letters_1251_ : fits_866_ && letters_866_;
  }

 private:
  bool high_ = false;
  int pending_ = 0;          // continuation bytes the current UTF-8 character still needs
  unsigned lead_ = 0;        // its lead byte
  bool first_cont_ = false;  // the next byte is the first continuation after lead_
  long utf8_faults_ = 0;
  bool fits_1251_ = true, fits_866_ = true;
  bool letters_1251_ = false, letters_866_ = false;
};

// The file's single-byte code page from the counts of its lines that read as
// Russian in one code page only.
CodePage single_byte_page(long russian_only_1251, long russian_only_866);

// The line as window text (CP1251), or nothing when it fits no encoding.
// `utf8_file`: the file began with the UTF-8 byte order mark, so every line is
// UTF-8. What CP1251 cannot hold (emoji, other scripts) is left out.
std::optional<std::string> decode_line(std::string_view bytes, const LineEncoding& kind, bool utf8_file,
                                       CodePage page);

}  // namespace vorna::exchange
