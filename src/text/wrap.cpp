// Line wrapping with Russian hyphenation. Positions in the comments are
// 1-based, as the routines' own rules are stated; the code indexes from 0.
#include "text/wrap.h"

#include <algorithm>
#include <array>
#include <vector>

#include "text/codepage.h"

namespace vorna::text {
namespace {

constexpr int kLongLine = 82;   // LSTROM: shorter texts are never cut
constexpr int kPaneWidth = kLongLine - 2;
constexpr int kFarewellWidth = 78;

enum class LetterClass : char { vowel = 'V', consonant = 'C', other = 'O' };

// The fixed tables of the hyphenation, in CP1251. Built once from the UTF-8
// spelling below so that they read as the lists they are.
struct HyphenationTables {
  std::array<LetterClass, 256> letter_class{};
  std::array<bool, 256> break_separator{};  // the 22 places a line may end
  std::array<bool, 256> word_separator{};   // SRAZD: the 24 that veto a hyphen
  std::vector<std::string> patterns;        // four classes around a break
  std::array<std::vector<std::string>, 6> prefixes;  // by length 2..5

  HyphenationTables() {
    letter_class.fill(LetterClass::other);
    // The Latin small a is missing from the vowels on purpose; the capital A is there.
    for (char c : utf8_to_cp1251("АЕИОУЫЭЮЯаеиоуыэюяEYUIOAJeyuioj,.?!-:;/"))
      letter_class[static_cast<unsigned char>(c)] = LetterClass::vowel;
    for (char c : utf8_to_cp1251("БВГДЖЗКЛМНПРСТФХЦЧШЩЪЬбвгджзклмнпрстфхцчшщъь"
                                 "QWRTPSDFGHKLZXCVBNMqwrtpsdfghklzxcvbnm"))
      letter_class[static_cast<unsigned char>(c)] = LetterClass::consonant;

    const std::string srazd = " ,.:;!?-/[]{}()<>+_$=\\'\"";
    for (char c : srazd) {
      word_separator[static_cast<unsigned char>(c)] = true;
      if (c != '<' && c != '>') break_separator[static_cast<unsigned char>(c)] = true;
    }

    // Г vowel, С consonant: V and C here.
    patterns = {"VCCV", "VCCC", "VVCV", "CVCV", "CVVV", "VVVC", "CVVC"};

    const char* lists[] = {"ЗА ИЗ ИС НА НИ НЕ ОТ ПО",
                           "БЕЗ БЕС ВОЗ ВОС НАД НИС ПРЕ ПРИ ПРО ПОД РАЗ РОЗ РАС РОС ОТО НАИ",
                           "ПЕРЕ ПРЕД ЧРЕЗ ПОДО ПОЛУ ПОЛИ", "ЧЕРЕЗ ЧЕРЕС"};
    for (const char* list : lists) {
      const std::string text = utf8_to_cp1251(list);
      std::size_t start = 0;
      while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        prefixes[end - start].push_back(text.substr(start, end - start));
        start = end + 1;
      }
    }
  }
};

const HyphenationTables& tables() {
  static const HyphenationTables t;
  return t;
}

bool is_break_separator(char c) { return tables().break_separator[static_cast<unsigned char>(c)]; }
bool is_word_separator(char c) { return tables().word_separator[static_cast<unsigned char>(c)]; }
bool is_vowel(char c) { return tables().letter_class[static_cast<unsigned char>(c)] == LetterClass::vowel; }

// Whether a cut after the first `p` characters would begin the next line
// with the punctuation that closes the word before it (", ЧТО").
bool strands_punctuation(std::string_view text, int p) {
  static constexpr std::string_view kClosing = ",.:;!?";
  return p >= 1 && p < static_cast<int>(text.size()) && kClosing.find(text[p]) != std::string_view::npos &&
         text[p - 1] != ' ';
}

// CP1251 capitals that steer a break.
constexpr char kCapitalShortI = static_cast<char>(0xC9);  // Й
constexpr char kCapitalYery = static_cast<char>(0xDB);    // Ы
constexpr char kCapitalSoftSign = static_cast<char>(0xDC);  // Ь

bool matches_pattern(std::string_view word, int b) {
  // Classes of positions b-1 .. b+2; a break nearer the end never matches.
  if (b + 2 > static_cast<int>(word.size())) return false;
  std::string classes(4, ' ');
  for (int k = 0; k < 4; ++k)
    classes[k] = static_cast<char>(tables().letter_class[static_cast<unsigned char>(word[b - 2 + k])]);
  const auto& patterns = tables().patterns;
  return std::find(patterns.begin(), patterns.end(), classes) != patterns.end();
}

// The break position of a line of `width`, made to progress: where PERENFR
// finds no place at all (a run of 81 digits, say) the line is cut hard at
// its full width and the caller marks the cut with a hyphen.
int line_length(std::string_view remaining, int width) {
  int p = std::min(PERENFR(remaining, width), width);
  if (p <= 0) {
    p = std::min(width, static_cast<int>(remaining.size()));
    if (strands_punctuation(remaining, p) && p > 1) --p;  // the hyphen then keeps the line at `width`
  }
  return p;
}

// A cut needs a hyphen unless it falls on a separator or just before one.
bool needs_hyphen(std::string_view text, int p) {
  const auto at = [&](int pos) { return pos >= 1 && pos <= static_cast<int>(text.size()) && is_word_separator(text[pos - 1]); };
  return !at(p) && !at(p + 1);
}

std::string cut_line(std::string_view remaining, int p) {
  std::string line(remaining.substr(0, p));
  if (needs_hyphen(remaining, p)) line += '-';
  return line;
}

std::string_view after_cut(std::string_view remaining, int p) {
  return trim_right_spaces(trim_left(remaining.substr(p)));
}

}  // namespace

int PRISTAV(std::string_view word) {
  const std::size_t n = word.size();
  const auto& prefixes = tables().prefixes;
  for (std::size_t len = 5; len >= 2; --len) {
    if (n <= len + 1) continue;
    const std::string_view head = word.substr(0, len);
    for (const std::string& p : prefixes[len])
      if (head == p) return static_cast<int>(len);
  }
  return 0;
}

int PERENO(std::string_view word, int room) {
  word = trim_right_spaces(word);
  const int n = static_cast<int>(word.size());
  if (room >= n) return n;
  if (room < 2 || n <= 3) return 0;
  const int prefix = PRISTAV(word);
  const auto char_at = [&](int pos) { return word[pos - 1]; };
  for (int b = room; b >= 3; --b) {
    const char last = char_at(b);
    const bool breakable = matches_pattern(word, b) || last == kCapitalShortI ||
                           last == kCapitalSoftSign || b == prefix;
    if (!breakable) continue;
    const char next = char_at(b + 1);
    if (next == kCapitalSoftSign || next == '"' || next == '\'' || next == kCapitalYery ||
        next == kCapitalShortI)
      continue;
    // The vowel before the break may be the first character after it; the
    // vowel after it may not, so a lone trailing letter never stands alone.
    if (std::none_of(word.begin(), word.begin() + b + 1, is_vowel)) continue;
    if (std::none_of(word.begin() + b + 1, word.end(), is_vowel)) continue;
    if (prefix > 0 && b + 1 < prefix) continue;
    return b;
  }
  return 0;
}

int PERENFR(std::string_view text, int width) {
  const int len = static_cast<int>(text.size());
  if (width <= 0) return 0;
  int s = std::min(width, len);
  while (s >= 1 && !is_break_separator(text[s - 1])) --s;
  const int a = s + 1;
  int e = len;
  for (int pos = width; pos <= len; ++pos) {
    if (is_break_separator(text[pos - 1])) {
      e = pos - 1;
      break;
    }
  }
  const std::string_view word = e >= a ? text.substr(a - 1, e - a + 1) : std::string_view{};
  const int k = PERENO(word, width - a + 1);
  const int p = std::min(a - 1 + k, width);
  // The word fits only without its closing punctuation: it is hyphenated
  // earlier or goes whole to the next line, the punctuation with it.
  if (strands_punctuation(text, p)) return p > 1 ? PERENFR(text, p - 1) : 0;
  return p;
}

std::string PERENOSF(std::string_view text) {
  if (static_cast<int>(text.size()) < kLongLine) return std::string(text);
  std::string out;
  std::string_view remaining = text;
  while (!remaining.empty()) {
    if (!out.empty()) out += "\r\n";
    if (static_cast<int>(remaining.size()) < kLongLine) {
      out += remaining;
      break;
    }
    const int p = line_length(remaining, kPaneWidth);
    out += cut_line(remaining, p);
    remaining = after_cut(remaining, p);
  }
  return out;
}

std::string VIVEKR(std::string_view text) {
  std::string out;
  std::string_view remaining = text;
  while (!remaining.empty()) {
    out += "\r\n";
    if (static_cast<int>(remaining.size()) <= kFarewellWidth) {
      out += remaining;
      break;
    }
    const int p = line_length(remaining, kFarewellWidth);
    out += PERENOSF(cut_line(remaining, p));
    remaining = after_cut(remaining, p);
  }
  return out;
}

}  // namespace vorna::text
