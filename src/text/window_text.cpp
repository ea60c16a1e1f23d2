#include "text/window_text.h"

#include "text/codepage.h"

namespace vorna::text {
namespace {

// CP1251 codes of the letters these routines touch.
constexpr unsigned char kCapitalYo = 0xA8;   // Ё
constexpr unsigned char kSmallYo = 0xB8;     // ё
constexpr unsigned char kCapitalYe = 0xC5;   // Е
constexpr unsigned char kSmallYe = 0xE5;     // е
constexpr unsigned char kCapitalYi = 0xAF;   // Ї
constexpr unsigned char kSmallYi = 0xBF;     // ї
constexpr unsigned char kCapitalUkrYe = 0xAA;  // Є
constexpr unsigned char kSmallUkrYe = 0xBA;    // є

// The capital for one of CONVRB's 35 small letters, or the byte itself.
char convrb_capital(unsigned char b) {
  if (b >= 0xE0) return static_cast<char>(b - 0x20);  // а-я
  if (b == kSmallYi) return static_cast<char>(kCapitalYi);
  if (b == kSmallUkrYe) return static_cast<char>(kCapitalUkrYe);
  if (b == 'i') return 'I';
  return static_cast<char>(b);
}

}  // namespace

std::string CONVRB(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == kCapitalYo || b == kSmallYo) {
      // The Cyrillic Е, as the answers spell it on their way out: "тёплом"
      // meets the stems of "теплый", and a search for "Е" finds it.
      out += static_cast<char>(kCapitalYe);
    } else if (b == ' ' && i + 1 < s.size() && s[i + 1] == ' ') {
      continue;
    } else {
      out += convrb_capital(b);
    }
  }
  return out;
}

std::string FEE(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b == kSmallYo) c = static_cast<char>(kSmallYe);
    else if (b == kCapitalYo) c = static_cast<char>(kCapitalYe);
    else if (c == '"') c = '\'';
  }
  return out;
}

std::string latin_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string typed_phrase(std::string_view window) { return cp1251_to_cp866(latin_upper(CONVRB(window))); }

}  // namespace vorna::text
