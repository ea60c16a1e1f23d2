/*
 * Reads each line three ways at once, as UTF-8, CP1251 and CP866, and then turns it into CP1251
 * text. A byte that rules out one reading leaves the others running, so feed never needs to go
 * back over the line. finish settles a character cut off by the line's end, and decode_line then
 * tries ASCII, UTF-8 and the file's single-byte page in that order. single_byte_page picks that
 * page from counts over the file's lines.
 */
#include "exchange/line_encoding.h"

#include "text/codepage.h"

namespace vorna::exchange {
namespace {

bool cp1251_letter(unsigned char b) { return b >= 0xC0 || b == 0xA8 || b == 0xB8; }
bool cp866_letter(unsigned char b) { return (b >= 0x80 && b <= 0xAF) || (b >= 0xE0 && b <= 0xF1); }

// Signs of Russian text outside ASCII: „ … ‘ ’ “ ” • – — NBSP § « ° № ».
bool cp1251_sign(unsigned char b) {
  switch (b) {
    case 0x84: case 0x85: case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96:
    case 0x97: case 0xA0: case 0xA7: case 0xAB: case 0xB0: case 0xB9: case 0xBB: return true;
    default: return false;
  }
}
// ° ∙ · № NBSP.
bool cp866_sign(unsigned char b) { return b == 0xF8 || b == 0xF9 || b == 0xFA || b == 0xFC || b == 0xFF; }

// CP866 signs as CP1251 bytes (the letters go through the letter table).
char cp866_sign_in_1251(unsigned char b) {
  switch (b) {
    case 0xF8: return static_cast<char>(0xB0);
    case 0xFC: return static_cast<char>(0xB9);
    case 0xFF: return static_cast<char>(0xA0);
    default: return static_cast<char>(0x95);  // ∙ and · become the bullet
  }
}

std::string cp866_line_to_1251(std::string_view bytes) {
  std::string out = text::cp866_to_cp1251(bytes);
  // One index walks both strings, so the table conversion has to give one byte for each byte read.
  // The tests look at the source byte because out[i] is already converted.
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0xF0) out[i] = static_cast<char>(0xA8);       // Ё
    else if (b == 0xF1) out[i] = static_cast<char>(0xB8);  // ё
    else if (cp866_sign(b)) out[i] = cp866_sign_in_1251(b);
  }
  return out;
}

}  // namespace

void LineEncoding::feed(unsigned char b) {
  if (b < 0x80) {
    if (pending_ > 0) {
      ++utf8_faults_;
      pending_ = 0;
    }
    return;
  }
  high_ = true;
  if (!cp1251_letter(b) && !cp1251_sign(b)) fits_1251_ = false;
  if (cp1251_letter(b)) letters_1251_ = true;
  if (!cp866_letter(b) && !cp866_sign(b)) fits_866_ = false;
  if (cp866_letter(b)) letters_866_ = true;

  if (pending_ > 0 && (b & 0xC0) == 0x80) {
    // Overlong forms and surrogates are refused at the first continuation.
    if (first_cont_ && ((lead_ == 0xE0 && b < 0xA0) || (lead_ == 0xED && b > 0x9F) || (lead_ == 0xF0 && b < 0x90) ||
                        (lead_ == 0xF4 && b > 0x8F))) {
      ++utf8_faults_;
      pending_ = 0;
      return;
    }
    first_cont_ = false;
    --pending_;
    return;
  }
  // The broken character costs one fault and the same byte then starts a new one: D0 D0 9F gives
  // one fault and a complete second character.
  if (pending_ > 0) {
    ++utf8_faults_;
    pending_ = 0;
  }
  lead_ = b;
  first_cont_ = true;
  // C0 and C1 could only begin overlong forms, F5 and above lie past U+10FFFF, and 80 to BF here
  // continue nothing. All of them are faults and leave pending_ at 0.
  if (b >= 0xC2 && b <= 0xDF) pending_ = 1;
  else if (b >= 0xE0 && b <= 0xEF) pending_ = 2;
  else if (b >= 0xF0 && b <= 0xF4) pending_ = 3;
  else ++utf8_faults_;
}

void LineEncoding::finish() {
  if (pending_ > 0) {
    ++utf8_faults_;
    pending_ = 0;
  }
}

CodePage single_byte_page(long russian_only_1251, long russian_only_866) {
  // A tie, including no such lines at all, goes to CP1251.
  return russian_only_866 > russian_only_1251 ? CodePage::kCp866 : CodePage::kCp1251;
}

std::optional<std::string> decode_line(std::string_view bytes, const LineEncoding& kind, bool utf8_file,
                                       CodePage page) {
  if (utf8_file) {
    if (!kind.utf8()) return std::nullopt;
    return text::utf8_to_cp1251_holdable(bytes);
  }
  if (kind.ascii()) return std::string(bytes);
  if (kind.utf8()) return text::utf8_to_cp1251_holdable(bytes);
  if (kind.fits(page)) return page == CodePage::kCp1251 ? std::string(bytes) : cp866_line_to_1251(bytes);
  return std::nullopt;
}

}  // namespace vorna::exchange
