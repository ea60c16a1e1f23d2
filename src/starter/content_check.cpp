/*
 * Judges the starter content and gathers faults, warnings, a summary and, on request, a report.
 * The sources are parsed first, a ContentWords is built from the result, and Checker then takes
 * one kind of row after another, using parsed values for meaning and raw lines for spelling.
 * Findings writes straight into the result, so these faults follow the parser's. When ContentWords
 * cannot be built, the rules that need stems, classes or gender are skipped and the rest still
 * run. The summary and report use counts left by earlier checks and must come last.
 */
#include "starter/content_check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>

#include "analysis/words.h"
#include "base/schema.h"
#include "exchange/exchange.h"
#include "starter/content_words.h"
#include "table/table_types.h"
#include "text/codepage.h"

namespace vorna {
namespace {

namespace files = starter_files;
using text::operator""_866;

// Stored values are CP866 and messages are UTF-8, so table text passes through here before it is
// shown.
std::string utf8(std::string_view cp866) { return text::cp866_to_utf8(cp866); }

// CP866 words of a UTF-8 list separated by blanks.
std::set<std::string> cp866_set(std::string_view utf8_words) {
  std::set<std::string> out;
  std::istringstream in{std::string(utf8_words)};
  for (std::string w; in >> w;) out.insert(text::utf8_to_cp866(w));
  return out;
}

// The lines of each source as written, by number, for the rules that look at
// a line or a field before the parser prepared it.
class RawLines {
 public:
  // Keeps views and not copies of the lines, so `sources` must outlive this object.
  explicit RawLines(const ContentSources& sources) {
    for (const auto& [file, all] : sources) {
      std::string_view rest = all;
      // A byte order mark would otherwise count as part of the first line and spoil its first
      // field.
      if (text::begins_with(rest, "\xEF\xBB\xBF")) rest.remove_prefix(3);
      auto& lines = lines_[file];
      for (const text::NumberedLine& l : text::numbered_lines(rest)) lines.push_back(l.text);
    }
  }
  const std::vector<std::string_view>& of(const std::string& file) const {
    // A static empty list, so that a reference can be returned for a file that was not given.
    static const std::vector<std::string_view> none;
    const auto it = lines_.find(file);
    return it == lines_.end() ? none : it->second;
  }
  std::string_view line(const std::string& file, int number) const {
    const auto& lines = of(file);
    // Lines count from 1. Number 0, used for faults of a whole file, and numbers past the end give
    // an empty view.
    return number >= 1 && number <= static_cast<int>(lines.size()) ? lines[number - 1] : std::string_view();
  }
  // Field `index` (from 0) of a TAB-separated line, trimmed as the parser trims it.
  std::string_view field(const std::string& file, int number, std::size_t index) const {
    // Cuts `index` fields off the front and takes the text up to the next tab: field 1 of "A",
    // "B", "C" drops "A" and gives "B". A line with too few tabs gives an empty field, which the
    // spelling check then reports.
    std::string_view rest = line(file, number);
    for (std::size_t i = 0; i < index; ++i) {
      const std::size_t tab = rest.find('\t');
      if (tab == std::string_view::npos) return {};
      rest.remove_prefix(tab + 1);
    }
    return text::trim(rest.substr(0, rest.find('\t')));
  }

 private:
  std::map<std::string, std::vector<std::string_view>> lines_;
};

// Upper-case Russian letters А-Я only (Ё is not one: the program reads it as
// Е), in UTF-8.
bool upper_case_russian(std::string_view utf8_word) {
  // Each of these letters is two bytes, from D0 90 (А) to D0 AF (Я), so an odd length is refused
  // at once. Ё is D0 81 and falls below the range; small а is D0 B0 and falls above it.
  if (utf8_word.empty() || utf8_word.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < utf8_word.size(); i += 2) {
    const auto lead = static_cast<unsigned char>(utf8_word[i]);
    const auto next = static_cast<unsigned char>(utf8_word[i + 1]);
    if (lead != 0xD0 || next < 0x90 || next > 0xAF) return false;
  }
  return true;
}

// Characters a stored sentence may hold, as window text (CP1251): bytes other
// than letters pass unchanged between the code pages and would show as
// letters, "/" cuts the spoken part of an answer.
bool allowed_in_a_phrase(unsigned char b) {
  // In CP1251 this range is the Russian alphabet in both cases without Ё and ё, which are 0xA8 and
  // 0xB8 and so are refused.
  if (b >= 0xC0) return true;  // А..я
  if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) return true;
  return b != 0 && std::string_view(" ,.:;!?-()%+=").find(static_cast<char>(b)) != std::string_view::npos;
}

// A speaker describing herself in the masculine where POLFRAZ cannot see it:
// short words (БЫЛ, РАД) are never its candidates, and it looks only at the
// word after the pronoun. VORNA is female.
class MasculineSelf {
 public:
  MasculineSelf()
      : masculine_(cp866_set(
            "БЫЛ РАД ГОТОВ ДОЛЖЕН САМ ОДИН СОГЛАСЕН УВЕРЕН СЧАСТЛИВ ЗАНЯТ ЖИВ ПРАВ НЕПРАВ ЗДОРОВ БОЛЕН "
            "ДОВОЛЕН НУЖЕН СПОКОЕН ГОЛОДЕН ВИНОВАТ ЗНАКОМ ЛЮБОПЫТЕН БЛАГОДАРЕН ОБЯЗАН СПОСОБЕН ИНТЕРЕСЕН "
            "СКЛОНЕН УДИВЛЕН ОГОРЧЕН ВЛЮБЛЕН СМОГ МОГ ПОМОГ ПРИШЕЛ УШЕЛ ШЕЛ НАШЕЛ ПОШЕЛ ТАКОЙ")),
        // Words that may stand between the pronoun and what it says of the
        // speaker ("я ведь тоже рад", "я с тобой согласен").
        skipped_(cp866_set(
            "НЕ ЖЕ БЫ ВЕДЬ ТАК ВСЕ УЖЕ ЕЩЕ И ЛИ ТО ВОТ ЛИШЬ ТОЖЕ ВСЕГДА ЧАСТО ПРОСТО ОЧЕНЬ ТЕПЕРЬ ТУТ "
            "ДАВНО СЕЙЧАС ТОЧНО ТОЛЬКО СОВСЕМ УЖ ВОВСЕ НИКОГДА СЕГОДНЯ ВЧЕРА ТОГДА ДАЖЕ СНАЧАЛА "
            "ОБЯЗАТЕЛЬНО НЕМНОГО ЧУТЬ КОГДА НИБУДЬ ХОТЬ РАЗ БЫВАЕШЬ СЕБЯ МНОЙ СОБОЙ ТОБОЙ")),
        vowels_("АЕИЫУЯО"_866),
        L_("Л"_866),
        LSYA_("ЛСЯ"_866),
        Y_short_("Й"_866),
        before_Y_short_("ЫИО"_866) {}

  // The first word after `who` (CP866: Я, ТЫ, ВЫ) that describes that person
  // in the masculine, or "". For Я only the first word that is not skipped
  // counts; for ТЫ and ВЫ the first three ("ты сегодня такой веселый").
  std::string find(const ProgramState& st, std::string_view phrase, std::string_view who) const {
    // Collected first, because the search looks ahead from the pronoun.
    std::vector<std::string_view> words;
    for (PhraseWords walk(st, phrase); walk.next();) words.push_back(walk.word());
    const bool self = who == "Я"_866;
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (words[i] != who) continue;
      int seen = 0;
      // Looks at no more than seven words after the pronoun. Skipped words use up this distance,
      // though they do not count towards the three in `seen`.
      for (std::size_t j = i + 1; j < words.size() && j <= i + 7; ++j) {
        const std::string_view next = words[j];
        if (next.empty() || skipped_.count(std::string(next))) continue;
        // "Я ВЕДЬ ТОЖЕ РАД" passes over two skipped words and returns РАД from the list. Words
        // that are not listed are judged by their ending.
        if (masculine_.count(std::string(next)) || masculine_form(next)) return std::string(next);
        // Leaves only the inner loop: a later use of the same pronoun in the phrase is still
        // looked at.
        if (self || ++seen >= 3) break;
      }
    }
    return {};
  }

 private:
  // A past tense in -Л, -ЛСЯ after a vowel, or an adjective in -ЫЙ, -ИЙ, -ОЙ.
  bool masculine_form(std::string_view w) const {
    // Words of up to three letters are left to the list, since an ending says little there: МОЙ
    // would otherwise pass for an adjective. It also makes the index w.size() - 2 below valid.
    if (w.size() <= 3) return false;
    const auto vowel_before = [&](std::size_t suffix) {
      // Tests the letter just before the suffix: А in ДЕЛАЛ with a suffix of 1, Я in СМЕЯЛСЯ with
      // a suffix of 3.
      return w.size() > suffix && vowels_.find(w[w.size() - suffix - 1]) != std::string::npos;
    };
    if (text::ends_with(w, L_) && vowel_before(1)) return true;
    if (text::ends_with(w, LSYA_) && vowel_before(3)) return true;
    return text::ends_with(w, Y_short_) && before_Y_short_.find(w[w.size() - 2]) != std::string::npos;
  }

  std::set<std::string> masculine_, skipped_;
  std::string vowels_, L_, LSYA_, Y_short_, before_Y_short_;
};

// Collects what is found, every fault named with its file and line.
class Findings {
 public:
  // Holds a reference to the caller's result, which must outlive this object.
  explicit Findings(ContentCheck& out) : out_(out) {}
  void fault(std::string_view file, int line, const std::string& what) {
    out_.faults.push_back(where(file, line) + what);
  }
  void warn(std::string_view file, int line, const std::string& what) {
    out_.warnings.push_back(where(file, line) + "warning: " + what);
  }
  // A table's number of rows against its bounds (line 0: the whole file).
  void count(std::string_view file, long n, ContentRules::Range range, const char* rows) {
    // Both bounds are allowed values.
    if (n < range.least || n > range.most)
      fault(file, 0, std::to_string(n) + " " + rows + ", " + std::to_string(range.least) + "-" +
                         std::to_string(range.most) + " expected");
  }

 private:
  static std::string where(std::string_view file, int line) {
    return std::string(file) + ":" + std::to_string(line) + ": ";
  }
  ContentCheck& out_;
};

// Runs the rules table by table and keeps what the summary and the report need. sentences() and
// triads() fill those counts, so both must run before summary() and report(). The content and the
// rules are held by reference and must outlive the object.
class Checker {
 public:
  Checker(const ContentSources& sources, const StarterContent& content, const ContentRules& rules,
          ContentCheck& out, ContentWords* words)
      : raw_(sources), content_(content), rules_(rules), found_(out), words_(words) {}

  // Each word of a word table as written in its source: upper-case Russian.
  void upper_case(const char* file, int line, std::string_view written, std::string_view field) {
    // Looks at the text as written, because small letters or Ё in the source may no longer show in
    // the parsed value.
    if (!upper_case_russian(written))
      found_.fault(file, line, std::string(field) + " \"" + std::string(written) +
                                   "\" is not written in upper-case Russian letters (А-Я, no Ё)");
  }
  void upper_case_field(const char* file, int line, std::size_t index, std::string_view field) {
    upper_case(file, line, raw_.field(file, line, index), field);
  }

  // The line rules of a stored phrase (sentence or farewell), on the line as
  // written. `import_rules`: also the two the parser applies to sentences.
  void phrase(const char* file, int line, std::size_t shortest, std::size_t longest, bool import_rules) {
    const std::string_view written = raw_.line(file, line);
    // In CP1251 a character is one byte, so the limits below count letters: ПРИВЕТ has length 6
    // here and 12 in UTF-8.
    const std::string window = text::utf8_to_cp1251(written);
    if (window.size() < shortest || window.size() > longest)
      found_.fault(file, line, "length " + std::to_string(window.size()) + " outside " + std::to_string(shortest) +
                                   "-" + std::to_string(longest) + ": " + std::string(written));
    if (text::trim(written) != written) found_.fault(file, line, "blanks before or after the text");
    // Gathers each offending character once, in order of appearance, so a repeated one does not
    // swell the message.
    std::string bad;
    for (const char ch : window)
      if (!allowed_in_a_phrase(static_cast<unsigned char>(ch)) &&
          bad.find(text::cp1251_to_utf8(std::string(1, ch))) == std::string::npos)
        bad += text::cp1251_to_utf8(std::string(1, ch));
    if (!bad.empty())
      found_.fault(file, line, "characters not allowed (" + bad + "): " + std::string(written));
    if (text::ends_with(written, ".."))
      found_.fault(file, line, "ends in several dots, shown as \"..\" after the import: " + std::string(written));

    // From here on the phrase is judged in the form import_form gives it, and no longer as typed.
    const std::string analysed = import_form(window);
    if (import_rules && !text_import_learns(analysed))
      found_.fault(file, line, "too short to be learned (the text import takes more than 10 characters): " +
                                   std::string(written));
    // The gender rules need the word tables; without them the phrase has had its checks of length
    // and characters and is done.
    if (!words_) return;
    const std::string gender = words_->phrase_gender(analysed);
    // Adds to a running count that sentences() takes away when it has finished its own phrases.
    ++gender_marks_[gender];
    if (import_rules && gender == "1М"_866)
      found_.fault(file, line, "speaks of the speaker in the masculine (POLFRAZ 1М): " + std::string(written));
    // Found in the speaker, the masculine is a fault; found in the person addressed, below, it is
    // only a warning.
    if (const std::string m = masculine_.find(words_->state(), analysed, "Я"_866); !m.empty())
      found_.fault(file, line, "VORNA speaks of herself in the masculine (" + utf8(m) + "): " + std::string(written));
    std::string addressed = masculine_.find(words_->state(), analysed, "ТЫ"_866);
    // ВЫ is tried only when ТЫ gave nothing, so a phrase gets at most one such warning.
    if (addressed.empty()) addressed = masculine_.find(words_->state(), analysed, "ВЫ"_866);
    if (!addressed.empty())
      found_.warn(file, line, "addresses the person with a gender (POLFRAZ " + utf8(gender) + ", " +
                                  utf8(addressed) + "): " + std::string(written));
  }

  void sentences() {
    const char* file = files::kSentences;
    for (const StarterSentence& s : content_.sentences) phrase(file, s.line, 13, 200, false);
    // Takes the counts out and leaves an empty map, so that the marks of the farewells, counted by
    // the same phrase(), stay out of the summary.
    if (words_) gender_marks_of_sentences_ = std::exchange(gender_marks_, {});

    // Topics: "# name" lines ("##" lines are notes); a sentence belongs to the
    // topic named last above it.
    std::map<std::string, int> named;
    std::vector<std::pair<int, std::string>> headers;  // line, name
    const auto& lines = raw_.of(file);
    for (int n = 1; n <= static_cast<int>(lines.size()); ++n) {
      std::string_view l = lines[n - 1];
      // Both tests are needed, as a "##" note also begins with "#". A lone "#" gives an empty name
      // and is passed over below.
      if (!text::begins_with(l, "#") || text::begins_with(l, "##")) continue;
      const std::string name(text::trim(l.substr(1)));
      if (name.empty()) continue;
      headers.emplace_back(n, name);
      // emplace leaves an existing entry alone, so a third use of a name is still reported against
      // its first line.
      const auto [it, fresh] = named.emplace(name, n);
      if (!fresh)
        found_.warn(file, n, "the topic \"" + name + "\" is already named on line " + std::to_string(it->second));
    }
    long questions = 0;
    std::size_t header = 0;
    for (const StarterSentence& s : content_.sentences) {
      while (header < headers.size() && headers[header].first < s.line) ++header;
      const std::string topic = header == 0 ? "(no topic)" : headers[header - 1].second;
      // Searched in a vector to keep the topics in file order. A name used twice adds to one
      // entry.
      auto at = std::find_if(topic_sizes_.begin(), topic_sizes_.end(), [&](const auto& t) { return t.first == topic; });
      if (at == topic_sizes_.end()) at = topic_sizes_.insert(topic_sizes_.end(), {topic, 0});
      ++at->second;
      // Decided on the written line, whatever the parser did to the sentence's end.
      if (text::ends_with(text::trim(raw_.line(file, s.line)), "?")) ++questions;
    }
    questions_ = questions;

    const long count = static_cast<long>(content_.sentences.size());
    if (count < rules_.least_sentences)
      found_.fault(file, 0, std::to_string(count) + " sentences, at least " +
                                std::to_string(rules_.least_sentences) + " expected");
    // A question put to her should find statements that answer it, not
    // questions of the base phrased as the person's own.
    if (questions * 100 > rules_.question_percent * count) {
      // With no sentences the test above is 0 > 0 and fails, so the division here cannot meet a
      // count of zero.
      char share[32];
      std::snprintf(share, sizeof share, "%.1f", 100.0 * static_cast<double>(questions) / static_cast<double>(count));
      found_.fault(file, 0, std::to_string(questions) + " of " + std::to_string(count) + " sentences are questions (" +
                                share + " %), at most " + std::to_string(rules_.question_percent) + " % allowed");
    }
    // Counts distinct names, including topics that have no sentence under them.
    if (static_cast<long>(named.size()) < rules_.least_topics)
      found_.fault(file, 0, std::to_string(named.size()) + " topics, at least " +
                                std::to_string(rules_.least_topics) + " expected");
  }

  // Two sentences that say nearly the same thing answer the same phrases and
  // come one after the other in a conversation: a pair is flagged when it
  // shares `near_copy_stems` content stems or more and the shared stems are
  // three quarters or more of each sentence's (stems of 4 letters or more,
  // words of the homonym table left out, as the weighting makes them light).
  void near_copies() {
    // A threshold of zero or less switches this check off.
    if (!words_ || rules_.near_copy_stems <= 0) return;
    std::set<std::string> light;
    for (const StarterItem& h : content_.homonyms) light.insert(h.text);
    // Remembers the stem of each word met, so that a word repeated across sentences is stemmed
    // once.
    std::map<std::string, std::string> stem_of;  // word -> stem
    std::map<std::string, int> stem_number;
    std::vector<std::vector<int>> stems(content_.sentences.size());
    for (std::size_t n = 0; n < content_.sentences.size(); ++n) {
      const std::string analysed = import_form(content_.sentences[n].text);
      for (PhraseWords walk(words_->state(), analysed); walk.next();) {
        const std::string word(walk.word());
        // A word without significant length or listed as a homonym is left out before its stem is
        // asked for.
        if (words_->significant_length(word) <= 0 || light.count(word)) continue;
        auto known = stem_of.find(word);
        if (known == stem_of.end()) known = stem_of.emplace(word, words_->stem(word)).first;
        // The stem is tested against the homonyms as well, since a form that is not in the table
        // may still lead to a word that is.
        if (known->second.size() < 4 || light.count(known->second)) continue;
        // The map's size before insertion is the next free number, so numbers run from 0 without
        // gaps and can index `with_stem`. A known stem keeps its number.
        const int id = stem_number.emplace(known->second, static_cast<int>(stem_number.size())).first->second;
        // A stem is listed once per sentence, so that the counts below are of different stems and
        // a repeated word cannot make two sentences look alike.
        if (std::find(stems[n].begin(), stems[n].end(), id) == stems[n].end()) stems[n].push_back(id);
      }
    }
    // From a stem to the sentences holding it. Going through this list compares only pairs with a
    // stem in common, not every pair.
    std::vector<std::vector<int>> with_stem(stem_number.size());
    for (std::size_t n = 0; n < stems.size(); ++n)
      for (const int id : stems[n]) with_stem[id].push_back(static_cast<int>(n));
    // Stays zero between rounds: `touched` remembers which entries a sentence raised, so only
    // those have to be cleared.
    std::vector<int> shared(stems.size(), 0);
    std::vector<int> touched;
    for (std::size_t n = 0; n < stems.size(); ++n) {
      const int own = static_cast<int>(stems[n].size());
      // A sentence with fewer stems than the threshold cannot share enough of them.
      if (own < rules_.near_copy_stems) continue;
      // Only later sentences are counted, so a pair is met once and never with itself. A sentence
      // enters `touched` at its first shared stem alone.
      for (const int id : stems[n])
        for (const int m : with_stem[id])
          if (m > static_cast<int>(n) && shared[m]++ == 0) touched.push_back(m);
      for (const int m : touched) {
        const int both = shared[m], other = static_cast<int>(stems[m].size());
        // Cleared before the test below can skip the pair; otherwise the count would leak into the
        // next sentence.
        shared[m] = 0;
        // Three quarters in whole numbers: 6 shared stems of 8 give 24 against 24 and count, 6 of
        // 9 give 24 against 27 and do not. Both sentences must pass, so a short one contained in a
        // long one is not flagged.
        if (both < rules_.near_copy_stems || 4 * both < 3 * own || 4 * both < 3 * other) continue;
        found_.warn(files::kSentences, content_.sentences[m].line,
                    "a near copy of line " + std::to_string(content_.sentences[n].line) + " (" +
                        std::to_string(both) + " stems shared, of its " + std::to_string(other) + " and " +
                        std::to_string(own) + "): " +
                        text::cp1251_to_utf8(content_.sentences[m].text));
      }
      touched.clear();
    }
  }

  void farewells() {
    // Farewells may be shorter than sentences, from 5 characters, and also get the two import
    // rules, which sentences() leaves to the parser.
    for (const StarterItem& f : content_.farewells) phrase(files::kFarewells, f.line, 5, 200, true);
    found_.count(files::kFarewells, static_cast<long>(content_.farewells.size()), rules_.farewells, "phrases");
  }

  void endings() {
    const char* file = files::kEndings;
    static const std::set<std::string> types = cp866_set("СУ ПР ПЧ КФ ГЛ ДП НР МС ЧС");
    const auto code = [&](int line, const std::string& value, const char* field, std::string_view codes) {
      // The size is tested first because find() succeeds for an empty string and would let an
      // empty field through.
      if (value.size() != 1 || codes.find(value) == std::string_view::npos)
        found_.fault(file, line, std::string("unknown ") + field + " \"" + utf8(value) + "\" (" + utf8(codes) + ")");
    };
    static const std::string cases = "ИРДВТП-"_866, genders = "МЖС-"_866, numbers = "ЕМ-"_866;
    for (const StarterEnding& e : content_.endings) {
      upper_case_field(file, e.line, 0, "OK");
      if (!types.count(e.TYP)) found_.fault(file, e.line, "unknown TYP \"" + utf8(e.TYP) + "\"");
      code(e.line, e.PAD, "PAD", cases);
      code(e.line, e.ROD, "ROD", genders);
      code(e.line, e.CHI, "CHI", numbers);
      if (e.IVESOK < 0 || e.IVESOK > 3)
        found_.fault(file, e.line, "IVESOK " + std::to_string(e.IVESOK) + " outside 0-3");
    }
    found_.count(file, static_cast<long>(content_.endings.size()), rules_.endings, "endings");
    // Once for the whole table: the class of a word depends on the endings together, not on one
    // row.
    if (words_) sample_classes();
  }

  void words() {
    const char* file = files::kWords;
    for (const StarterWord& w : content_.words) {
      upper_case_field(file, w.line, 0, "WORD");
      // WORD is CP866 with one byte to a letter, so its size is its number of letters; LEN may
      // equal it.
      if (w.LEN > static_cast<long>(w.WORD.size()))
        found_.fault(file, w.line, "LEN " + std::to_string(w.LEN) + " is longer than " + utf8(w.WORD));
      if (w.VES != 0) found_.fault(file, w.line, "VES " + std::to_string(w.VES) + " must be 0 (it is unused)");
    }
    found_.count(file, static_cast<long>(content_.words.size()), rules_.words, "words");
  }

  void lists() {
    // The tables checked here hold one word per line, so the whole trimmed line is the word.
    // `longest` counts CP866 bytes, which are letters.
    const auto list = [&](const char* file, const std::vector<StarterItem>& items, ContentRules::Range range,
                          std::size_t longest) {
      for (const StarterItem& item : items) {
        upper_case(file, item.line, text::trim(raw_.line(file, item.line)), "the word");
        if (item.text.size() > longest)
          found_.fault(file, item.line, "\"" + utf8(item.text) + "\" is longer than " + std::to_string(longest) +
                                            " letters");
      }
      found_.count(file, static_cast<long>(items.size()), range, "rows");
    };
    // A prefix's rest is analysed as a word of its own; longer "prefixes" are
    // first parts of compounds that would cut every word beginning with them.
    list(files::kPrefixes, content_.prefixes, rules_.prefixes, 8);
    list(files::kHomonyms, content_.homonyms, rules_.homonyms, 20);
    list(files::kSamoob, content_.samoob, rules_.samoob, 20);
  }

  void triads() {
    const char* file = files::kTriads;
    static const std::string relations = "АЧДМПСТНОВФЕ"_866;
    // Filled only when stems can be asked for.
    std::map<std::string, std::pair<std::string, int>> first_spelling;  // stem of word A -> word, line
    for (const StarterTriad& t : content_.triads) {
      upper_case_field(file, t.line, 0, "WORDA");
      upper_case_field(file, t.line, 2, "WORDB");
      if (t.WORDS.size() != 1 || relations.find(t.WORDS) == std::string::npos)
        found_.fault(file, t.line, "unknown relation letter \"" + utf8(t.WORDS) + "\" (" + utf8(relations) + ")");
      if (t.WORDA == t.WORDB) found_.fault(file, t.line, utf8(t.WORDA) + " associated with itself");
      // Counted before the word tables are needed, so the summary has these numbers even without
      // them. Unknown letters are counted too.
      ++relation_counts_[t.WORDS];
      if (!words_) continue;
      const std::string a = words_->stem(t.WORDA), b = words_->stem(t.WORDB);
      // Two empty stems are also equal, but that is a different fault, reported by no_stem() just
      // below. A word paired with itself has been reported above.
      if (!a.empty() && a == b && t.WORDA != t.WORDB)
        found_.fault(file, t.line, utf8(t.WORDA) + " and " + utf8(t.WORDB) + " have the same stem " + utf8(a) +
                                       ": the triad adds nothing");
      no_stem(file, t.line, t.WORDA, a);
      no_stem(file, t.line, t.WORDB, b);
      // report() reads this set later. An empty stem may get in and does no harm, as only stems of
      // four letters or more are looked up there.
      triad_stems_.insert(a);
      triad_stems_.insert(b);
      // A triad scan stops at the first word A whose stem differs from the
      // one sought, so one word should keep one spelling as word A.
      if (a.empty()) continue;
      // The first spelling stays in the map, so later ones are compared with it and not with each
      // other.
      const auto [it, fresh] = first_spelling.emplace(a, std::pair{t.WORDA, t.line});
      // The insertion comes last in the test: a word is noted only when it really differs, and
      // each differing spelling is warned of once, however many triads it opens.
      if (!fresh && it->second.first != t.WORDA && spelt_.insert(t.WORDA).second)
        found_.warn(file, t.line, "word A " + utf8(t.WORDA) + " has the stem " + utf8(a) + " of " +
                                      utf8(it->second.first) + " (line " + std::to_string(it->second.second) +
                                      "): one stem, several spellings");
    }
    if (static_cast<long>(content_.triads.size()) < rules_.least_triads)
      found_.fault(file, 0, std::to_string(content_.triads.size()) + " triads, at least " +
                                std::to_string(rules_.least_triads) + " expected");
  }

  void pairs() {
    const char* file = files::kPairs;
    for (const StarterPair& p : content_.pairs) {
      // In the order of the columns, so that one index serves the parsed value, the raw field and
      // the name in the message.
      const std::string* fields[] = {&p.WORD1, &p.WORD2, &p.WORDA, &p.WORDB};
      static const char* names[] = {"WORD1", "WORD2", "WORDA", "WORDB"};
      for (std::size_t i = 0; i < 4; ++i) {
        upper_case_field(file, p.line, i, names[i]);
        if (words_) no_stem(file, p.line, *fields[i], words_->stem(*fields[i]));
      }
    }
    found_.count(file, static_cast<long>(content_.pairs.size()), rules_.pairs, "pairs");
  }

  void settings() {
    const char* file = files::kConst;
    // Gives the first line that sets `name`, or 0 for the whole file when there is none; comment
    // lines are passed over.
    const auto line_of = [&](const std::string& name) {
      const auto& lines = raw_.of(file);
      for (int n = 1; n <= static_cast<int>(lines.size()); ++n)
        if (!text::begins_with(lines[n - 1], "#") && raw_.field(file, n, 0) == name) return n;
      return 0;
    };
    // Keeps "not set" apart from "set to nothing": IZANJAT must be there and be empty.
    const auto value_of = [&](const std::string& name) -> std::optional<std::string> {
      for (const Setting& s : content_.settings)
        if (s.first == name) return s.second;
      return std::nullopt;
    };
    for (const TableLayout& t : base_tables()) {
      if (t.file != "CONST.DIA") continue;
      // The required names come from the table's layout, so a field added there is asked for here
      // without a change.
      for (const table::FieldInfo& f : t.fields)
        if (!value_of(f.name)) found_.fault(file, 0, f.name + " is not set");
    }
    // This rule and the two after it pass over a missing setting, which has been reported above.
    if (const auto kod = value_of("KOD"); kod && *kod != "DEKOD")
      found_.fault(file, line_of("KOD"), "KOD must be DEKOD (bodies stored plain)");
    if (const auto busy = value_of("IZANJAT"); busy && !busy->empty())
      found_.fault(file, line_of("IZANJAT"), "IZANJAT must be empty (the base is not in use)");
    if (const auto inet = value_of("INET"); inet && text::begins_with(*inet, "ДА"_866))
      found_.fault(file, line_of("INET"), "INET must not begin with ДА (one copy holds a new base)");
  }

  // Only puts into words what the checks have gathered. Without word tables the list of marks is
  // empty.
  std::vector<std::string> summary() const {
    std::string marks, relations;
    for (const auto& [mark, n] : gender_marks_of_sentences_)
      marks += (marks.empty() ? "" : ", ") + utf8(mark) + " " + std::to_string(n);
    for (const auto& [letter, n] : relation_counts_)
      relations += (relations.empty() ? "" : ", ") + utf8(letter) + " " + std::to_string(n);
    const auto n = [](const auto& rows) { return std::to_string(rows.size()); };
    return {"sentences " + n(content_.sentences) + " (" + std::to_string(questions_) + " questions) in " +
                std::to_string(topic_sizes_.size()) + " topics; POLFRAZ marks " + marks,
            "endings " + n(content_.endings) + ", words " + n(content_.words) + ", prefixes " + n(content_.prefixes) +
                ", homonyms " + n(content_.homonyms) + ", triads " + n(content_.triads) + " (" + relations +
                "), pairs " + n(content_.pairs) + ", farewells " + n(content_.farewells) + ", samoob " +
                n(content_.samoob) + ", const " + n(content_.settings) + " fields"};
  }

  std::string report() {
    std::ostringstream out;
    for (const auto& [topic, n] : topic_sizes_) out << pad_left(std::to_string(n), 6) << "  " << topic << '\n';
    // The topic sizes need no word tables; what follows does.
    if (!words_) return out.str();

    // Forms of each stem, in the order first seen (ties keep that order).
    std::map<std::string, std::string> stem_of;  // word -> stem
    std::vector<std::string> stems_in_order;
    std::map<std::string, std::vector<std::pair<std::string, long>>> forms;
    // Counts sentences, not words: several hits in one sentence add 1.
    long reached = 0;
    for (const StarterSentence& s : content_.sentences) {
      const std::string analysed = import_form(s.text);
      bool hit = false;
      for (PhraseWords walk(words_->state(), analysed); walk.next();) {
        const std::string word(walk.word());
        // Unlike near_copies(), homonyms and short stems stay in here, as the list is meant to
        // show what is frequent.
        if (words_->significant_length(word) <= 0) continue;
        auto known = stem_of.find(word);
        if (known == stem_of.end()) known = stem_of.emplace(word, words_->stem(word)).first;
        const std::string& stem = known->second;
        if (stem.empty()) continue;
        auto& of_stem = forms[stem];
        // An empty list of forms means the stem is new, and only then is it added to the order.
        if (of_stem.empty()) stems_in_order.push_back(stem);
        auto form = std::find_if(of_stem.begin(), of_stem.end(), [&](const auto& f) { return f.first == word; });
        if (form == of_stem.end()) form = of_stem.insert(of_stem.end(), {word, 0});
        ++form->second;
        if (stem.size() >= 4 && triad_stems_.count(stem)) hit = true;
      }
      reached += hit ? 1 : 0;
    }
    const long total = static_cast<long>(content_.sentences.size());
    char share[32];
    // Guards against dividing by zero when there are no sentences.
    std::snprintf(share, sizeof share, "%.1f", total ? 100.0 * static_cast<double>(reached) / total : 0.0);
    out << "sentences with a word whose stem (4+ letters) is in a triad: " << reached << " of " << total << " ("
        << share << " %)\nmost frequent stems and their word forms:\n";

    // Sums the uses of a stem over its forms.
    const auto uses = [&](const std::string& stem) {
      long n = 0;
      for (const auto& f : forms[stem]) n += f.second;
      return n;
    };
    std::stable_sort(stems_in_order.begin(), stems_in_order.end(),
                     [&](const std::string& a, const std::string& b) { return uses(a) > uses(b); });
    // Takes the smaller number, so a short list is not filled up with empty stems.
    stems_in_order.resize(std::min<std::size_t>(stems_in_order.size(), 150));
    for (const std::string& stem : stems_in_order) {
      // A copy, so sorting the forms for display leaves `forms` as gathered.
      auto of_stem = forms[stem];
      std::stable_sort(of_stem.begin(), of_stem.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
      // Padded while still in CP866, where width counts letters; in UTF-8 each Russian letter is
      // two bytes and the columns would drift.
      out << "  " << utf8(pad_right(stem, 8)) << ' ' << pad_left(std::to_string(uses(stem)), 4) << ' ';
      for (std::size_t i = 0; i < of_stem.size() && i < 8; ++i)
        out << ' ' << utf8(of_stem[i].first) << ':' << of_stem[i].second;
      out << '\n';
    }
    return out.str();
  }

 private:
  void no_stem(const char* file, int line, const std::string& word, const std::string& stem) {
    if (stem.empty())
      found_.fault(file, line, utf8(word) + " has no stem (three letters or fewer and not in words.tsv)");
  }

  void sample_classes() {
    for (const ContentRules::Samples& e : rules_.samples) {
      // The samples are given in UTF-8, the classes are CP866; they must be in one code page to be
      // compared.
      const std::string type = text::utf8_to_cp866(e.type), mark = text::utf8_to_cp866(e.mark);
      // A verb's mark is its gender (4th letter of the class: TYP is two),
      // a noun's or adjective's its case (3rd).
      const bool verb = type == "ГЛ"_866;
      for (const std::string& word : cp866_set(e.words)) {
        const std::string cls = words_->ending_class(word);
        // For a noun, ending type СУ and case Р ask for a class that begins with СУР. For a verb
        // the third letter is ignored and the fourth compared, so the length is tested before
        // substr.
        const bool right = verb ? text::begins_with(cls, type) && cls.size() > 3 && cls.substr(3, 1) == mark
                                : text::begins_with(cls, type + mark);
        // Reported for the whole file, since no single line can be blamed for a wrong class.
        if (!right)
          found_.fault(files::kEndings, 0, utf8(word) + " is classed \"" + utf8(cls) + "\", expected " + e.type +
                                               (verb ? " of gender " : " in case ") + e.mark);
      }
    }
  }

  // Text already as wide as asked or wider is returned whole, never cut.
  static std::string pad_left(std::string s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
  }
  static std::string pad_right(std::string s, std::size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
  }

  RawLines raw_;
  const StarterContent& content_;
  const ContentRules& rules_;
  Findings found_;
  ContentWords* words_;  // null when the scratch base could not be made
  MasculineSelf masculine_;
  // `gender_marks_` is the running count of phrase(); the second map keeps the part that belongs
  // to sentences.
  std::map<std::string, long> gender_marks_, gender_marks_of_sentences_, relation_counts_;
  std::vector<std::pair<std::string, long>> topic_sizes_;  // in file order
  long questions_ = 0;
  // `triad_stems_` holds the stems of both words of the triads; `spelt_` the words A already
  // warned of.
  std::set<std::string> triad_stems_, spelt_;
};

}  // namespace

// Faults from reading do not stop the checks: they run on whatever content was returned, so one
// call can report problems of both kinds.
ContentCheck check_starter_content(const ContentSources& sources, const ContentRules& rules, bool with_report) {
  ContentCheck out;
  const StarterContent content = read_starter_content(sources, out.faults);
  // Stays empty if construction throws, which turns into the null pointer that Checker
  // understands. Exceptions other than TableError pass to the caller.
  std::optional<ContentWords> words;
  try {
    words.emplace(content);
  } catch (const table::TableError& e) {
    out.faults.push_back(e.file() + ":0: the word tables cannot be written to try the words on them: " + e.error());
  }
  // Borrows everything it is given, so `content`, `words` and `out` are declared before it and
  // live longer.
  Checker check(sources, content, rules, out, words ? &*words : nullptr);
  check.sentences();
  check.near_copies();
  check.farewells();
  check.endings();
  check.words();
  check.lists();
  check.triads();
  check.pairs();
  check.settings();
  out.summary = check.summary();
  // The stem report walks all sentences again, so it is made only on request.
  if (with_report) out.report = check.report();
  return out;
}

}  // namespace vorna
