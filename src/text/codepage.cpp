// Code-page conversions. The CP866 <-> CP1251 pair moves only the Russian
// letters, because that is what every base written by the window program
// holds: window text goes to storage through the letter table and every other
// byte is stored as it was typed.
#include "text/codepage.h"

#include <array>
#include <cstdint>

namespace vorna::text {
namespace {

// CP1251 0x80-0xBF as Unicode. 0x98 has no character in CP1251; it stands for
// U+0098 so that the CP1251 -> UTF-8 direction loses nothing.
constexpr std::array<std::uint16_t, 64> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// CP866 letters: А-П 0x80-0x8F, Р-Я 0x90-0x9F, а-п 0xA0-0xAF, р-я 0xE0-0xEF.
// CP1251 letters: А-Я 0xC0-0xDF, а-я 0xE0-0xFF.
constexpr std::array<unsigned char, 256> make_cp866_to_cp1251() {
  std::array<unsigned char, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = static_cast<unsigned char>(b);
  for (int b = 0x80; b <= 0xAF; ++b) t[b] = static_cast<unsigned char>(b + 0x40);
  for (int b = 0xE0; b <= 0xEF; ++b) t[b] = static_cast<unsigned char>(b + 0x10);
  return t;
}
constexpr std::array<unsigned char, 256> make_cp1251_to_cp866() {
  std::array<unsigned char, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = static_cast<unsigned char>(b);
  for (int b = 0xC0; b <= 0xEF; ++b) t[b] = static_cast<unsigned char>(b - 0x40);
  for (int b = 0xF0; b <= 0xFF; ++b) t[b] = static_cast<unsigned char>(b - 0x10);
  return t;
}
constexpr auto kCp866ToCp1251 = make_cp866_to_cp1251();
constexpr auto kCp1251ToCp866 = make_cp1251_to_cp866();

// Ё and ё in CP866. The letter table leaves these bytes alone (CP1251 keeps
// its Ё/ё outside the letter block), so the UTF-8 conversions of CP866 text
// handle them on their own.
constexpr unsigned char kCp866CapitalYo = 0xF0;
constexpr unsigned char kCp866SmallYo = 0xF1;
constexpr char32_t kCapitalYo = 0x0401;
constexpr char32_t kSmallYo = 0x0451;

std::string map_bytes(std::string_view s, const std::array<unsigned char, 256>& table) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t cp1251_code_point(unsigned char b) {
  if (b < 0x80) return b;
  if (b >= 0xC0) return 0x0410 + (b - 0xC0);
  return kCp1251High[b - 0x80];
}

constexpr char32_t kBadSequence = 0xFFFFFFFF;

// Decodes one UTF-8 character starting at s[i] and advances i past it. A
// malformed or overlong sequence, a surrogate or a value above U+10FFFF
// yields kBadSequence; i then skips the lead byte and the continuation bytes
// that follow it, so one bad character costs one "?".
char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(s[i++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((lead & 0xE0) == 0xC0) { extra = 1; cp = lead & 0x1F; min = 0x80; }
  else if ((lead & 0xF0) == 0xE0) { extra = 2; cp = lead & 0x0F; min = 0x800; }
  else if ((lead & 0xF8) == 0xF0) { extra = 3; cp = lead & 0x07; min = 0x10000; }
  else {
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return kBadSequence;
  }
  int got = 0;
  while (got < extra && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) {
    cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    ++i;
    ++got;
  }
  if (got < extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kBadSequence;
  return cp;
}

// The CP1251 byte for a character, or '?' when CP1251 has none.
char cp1251_byte(char32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<char>(0xC0 + (cp - 0x0410));
  for (std::size_t k = 0; k < kCp1251High.size(); ++k)
    if (kCp1251High[k] == cp) return static_cast<char>(0x80 + k);
  return '?';
}

}  // namespace

std::string cp866_to_cp1251(std::string_view s) { return map_bytes(s, kCp866ToCp1251); }
std::string cp1251_to_cp866(std::string_view s) { return map_bytes(s, kCp1251ToCp866); }

std::string cp1251_to_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (char c : s) append_utf8(out, cp1251_code_point(static_cast<unsigned char>(c)));
  return out;
}

std::string utf8_to_cp1251(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const char32_t cp = next_code_point(s, i);
    out += cp == kBadSequence ? '?' : cp1251_byte(cp);
  }
  return out;
}

std::string utf8_to_cp1251_holdable(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const char32_t cp = next_code_point(s, i);
    if (cp == kBadSequence) continue;
    const char b = cp1251_byte(cp);
    if (b != '?' || cp == U'?') out += b;
  }
  return out;
}

bool is_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();)
    if (next_code_point(s, i) == kBadSequence) return false;
  return true;
}

bool cp866_has_letter(std::string_view s) {
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) return true;
    if ((b >= 0x80 && b <= 0xAF) || (b >= 0xE0 && b <= 0xF1)) return true;
  }
  return false;
}

std::string cp866_to_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b == kCp866CapitalYo) append_utf8(out, kCapitalYo);
    else if (b == kCp866SmallYo) append_utf8(out, kSmallYo);
    else append_utf8(out, cp1251_code_point(kCp866ToCp1251[b]));
  }
  return out;
}

std::string utf8_to_cp866(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const char32_t cp = next_code_point(s, i);
    if (cp == kCapitalYo) out += static_cast<char>(kCp866CapitalYo);
    else if (cp == kSmallYo) out += static_cast<char>(kCp866SmallYo);
    else if (cp == kBadSequence) out += '?';
    else out += static_cast<char>(kCp1251ToCp866[static_cast<unsigned char>(cp1251_byte(cp))]);
  }
  return out;
}

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

std::string_view trim_left(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && is_blank(s[b])) ++b;
  return s.substr(b);
}

std::string_view trim(std::string_view s) {
  s = trim_left(s);
  std::size_t e = s.size();
  while (e > 0 && is_blank(s[e - 1])) --e;
  return s.substr(0, e);
}

std::string_view trim_right_spaces(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  return s.substr(0, e);
}

std::vector<NumberedLine> numbered_lines(std::string_view all) {
  std::vector<NumberedLine> lines;
  int number = 0;
  while (!all.empty()) {
    const std::size_t end = all.find('\n');
    std::string_view line = all.substr(0, end);
    all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
    if (ends_with(line, "\r")) line.remove_suffix(1);
    lines.push_back({++number, line});
  }
  return lines;
}

}  // namespace vorna::text
