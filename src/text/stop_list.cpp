/*
 * Reduces words to one spelling and checks whether a listed stem begins them, so that case and
 * look-alike letters make no difference. Stems arrive through add, directly or line by line from
 * add_text, and are kept normalised, sorted and without duplicates. A phrase is cut into runs of
 * letters, and each run gets the same normalisation before the lookup. The lookup is a binary
 * search, so it relies on that order, and both sides must keep using the same normal form.
 */
#include "text/stop_list.h"

#include <algorithm>
#include <functional>

#include "text/codepage.h"

namespace vorna::text {

extern const char* const kBuiltInStopStems;  // data/stop_stems.txt, UTF-8

namespace {

// CP866 capitals used below.
constexpr unsigned char kA = 0x80, kV = 0x82, kE = 0x85, kN = 0x8D, kK = 0x8A, kM = 0x8C, kO = 0x8E,
                        kR = 0x90, kS = 0x91, kT = 0x92, kU = 0x93, kKh = 0x95, kHard = 0x9A, kYu = 0x9E,
                        kYa = 0x9F;

bool is_russian(unsigned char b) { return (b >= 0x80 && b <= 0xAF) || (b >= 0xE0 && b <= 0xF1); }
bool is_latin(unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
bool is_letter(unsigned char b) { return is_russian(b) || is_latin(b); }

// One letter in the form the comparison uses.
unsigned char normal(unsigned char b) {
  if (b >= 0xA0 && b <= 0xAF) return static_cast<unsigned char>(b - 0x20);  // а..п
  if (b >= 0xE0 && b <= 0xEF) return static_cast<unsigned char>(b - 0x50);  // р..я
  if (b == 0xF0 || b == 0xF1) return kE;                                     // Ё, ё
  // Latin letters without a case below stay Latin capitals, so 'd' becomes 'D' and matches only a
  // stem with that Latin letter.
  if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 'a' + 'A');
  switch (b) {
    case 'A': return kA;
    case 'B': return kV;
    case 'C': return kS;
    case 'E': return kE;
    case 'H': return kN;
    case 'K': return kK;
    case 'M': return kM;
    case 'O': return kO;
    case 'P': return kR;
    case 'T': return kT;
    case 'X': return kKh;
    case 'Y': return kU;
    default: return b;
  }
}

std::string normalised(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  for (char c : word) out += static_cast<char>(normal(static_cast<unsigned char>(c)));
  return out;
}

// Expects a normalised byte: Ё has already become Е, so three letters are enough.
bool is_vowel_after_hard_sign(unsigned char b) { return b == kE || b == kYu || b == kYa; }

const std::vector<std::string>& prefixes() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> out;
    for (const char* p : {"ПО", "НА", "ЗА", "ДО", "ВЫ", "У", "О", "ОБ", "ОТ", "ПОД", "НАД", "РАЗ", "РАС", "ИЗ",
                          "ИС", "ВЗ", "ВС", "С", "ПРИ", "ПЕРЕ", "ПРО", "НЕДО", "НЕ"})
      out.push_back(utf8_to_cp866(p));
    return out;
  }();
  return list;
}

bool ends_in_vowel(const std::string& prefix) {
  static const std::string vowels = utf8_to_cp866("АЕЁИОУЫЭЮЯ");
  return vowels.find(prefix.back()) != std::string::npos;
}

// Whether a stem of `sorted` (ascending) begins `word`: each beginning of
// the word is looked up, so the cost does not grow with the list.
bool some_stem_begins(std::string_view word, const std::vector<std::string>& sorted) {
  // Starts at one letter, so an empty stem could never match. std::less<> compares the views with
  // the stored strings without building a string for each lookup.
  for (std::size_t n = 1; n <= word.size(); ++n)
    if (std::binary_search(sorted.begin(), sorted.end(), word.substr(0, n), std::less<>())) return true;
  return false;
}

// Whether a word (normalised) begins with a stem, directly or after one verb
// prefix. A stem that begins the rest begins with the rest's first letter, so
// whether a hard sign is needed depends on the prefix and that letter only.
bool word_holds(std::string_view word, const std::vector<std::string>& sorted) {
  if (some_stem_begins(word, sorted)) return true;
  // Prefixes overlap, so a failed one must not end the search: "ОБЪЕХАЛ" first loses "О" and
  // leaves "БЪЕХАЛ", and only the later "ОБ" leaves "ЪЕХАЛ", which becomes "ЕХАЛ" without its hard
  // sign.
  for (const std::string& p : prefixes()) {
    if (!begins_with(word, p)) continue;
    std::string_view rest = word.substr(p.size());
    const bool hard = !rest.empty() && static_cast<unsigned char>(rest.front()) == kHard;
    if (hard) rest.remove_prefix(1);
    // The word was just a prefix, perhaps with a hard sign; rest[0] below needs at least one
    // letter.
    if (rest.empty()) continue;
    const bool needs_hard = !ends_in_vowel(p) && is_vowel_after_hard_sign(static_cast<unsigned char>(rest[0]));
    // A hard sign that is present is accepted after any prefix; only a missing one can rule the
    // split out.
    if ((hard || !needs_hard) && some_stem_begins(rest, sorted)) return true;
  }
  return false;
}

}  // namespace

StopList StopList::built_in() {
  StopList list;
  list.add_text(kBuiltInStopStems);
  return list;
}

void StopList::add(std::string_view stem_cp866) {
  std::string stem = normalised(stem_cp866);
  // Searches with the normalised stem, so spellings that differ only in case or look-alikes count
  // as duplicates. Inserting at this position keeps the ascending order that binary_search needs.
  const auto at = std::lower_bound(stems_.begin(), stems_.end(), stem);
  if (stem.empty() || (at != stems_.end() && *at == stem)) return;
  stems_.insert(at, std::move(stem));
}

std::vector<std::string> StopList::add_text(std::string_view bytes) {
  std::vector<std::string> faults;
  const bool utf8 = is_utf8(bytes) && std::any_of(bytes.begin(), bytes.end(),
                                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  // Characters CP1251 lacks vanish here, including a leading byte order mark, which would
  // otherwise spoil the first line. The lines below are views into this string, so it must outlive
  // the loop.
  const std::string window = utf8 ? utf8_to_cp1251_holdable(bytes) : std::string(bytes);
  for (const NumberedLine& line : numbered_lines(window)) {
    const std::string_view t = trim(line.text);
    if (t.empty() || t.front() == '#') continue;
    // is_letter and add both work on CP866 bytes, so the conversion comes before the check.
    const std::string stem = cp1251_to_cp866(t);
    const bool one_word = std::all_of(stem.begin(), stem.end(),
                                      [](char c) { return is_letter(static_cast<unsigned char>(c)); });
    if (!one_word || stem.size() < 2) {
      faults.push_back("строка "_1251 + std::to_string(line.number) + ": \""_1251 + std::string(t) +
                       "\" не одно слово из двух и более букв"_1251);
      continue;
    }
    add(stem);
  }
  return faults;
}

// Any non-letter, such as a digit or hyphen, ends a word, so a stem split by one is not joined up
// again. An empty phrase gives false.
bool StopList::holds(std::string_view phrase_cp866) const {
  std::size_t i = 0;
  while (i < phrase_cp866.size()) {
    while (i < phrase_cp866.size() && !is_letter(static_cast<unsigned char>(phrase_cp866[i]))) ++i;
    std::size_t end = i;
    while (end < phrase_cp866.size() && is_letter(static_cast<unsigned char>(phrase_cp866[end]))) ++end;
    // The run is empty only when the phrase ends in non-letters.
    if (end > i) {
      if (word_holds(normalised(phrase_cp866.substr(i, end - i)), stems_)) return true;
    }
    i = end;
  }
  return false;
}

}  // namespace vorna::text
