/*
 * Turns the raw UTF-8 texts of the content files into rows of StarterContent, gathering faults
 * instead of stopping at the first one. Each reader takes a file's record lines from the shared
 * Checker, converts and measures the fields against the base table layouts, and stores the rows
 * that pass together with their line numbers. A refused field has already been reported when its
 * empty optional comes back, so readers just skip the row. read_starter_content hands rows and
 * faults to its caller, while parse_starter_content throws if there is at least one fault.
 */
#include "starter/content_parser.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <set>
#include <string_view>

#include "analysis/grammar.h"
#include "base/program_state.h"
#include "exchange/exchange.h"
#include "text/codepage.h"
#include "text/window_text.h"

namespace vorna {
namespace {

namespace files = starter_files;
using text::operator""_866;

// An exception carries a single message, so the faults are joined into it, each on an indented
// line of its own.
std::string join_faults(const std::vector<std::string>& faults) {
  std::string all = "the starter content has faults:";
  for (const std::string& f : faults) all += "\n  " + f;
  return all;
}

using Line = text::NumberedLine;

// The record lines of a file: comment lines ("#" first) and blank lines are
// skipped, a final CR is dropped, a byte-order mark at the start is ignored.
std::vector<Line> record_lines(std::string_view all) {
  // This must come before the split: with the mark still in front, a "#" opening the first line
  // would not be its first character, and the comment would be read as a record.
  if (text::begins_with(all, "\xEF\xBB\xBF")) all.remove_prefix(3);
  std::vector<Line> lines;
  // Numbers are given before the filtering, so skipped lines still count and a fault points at the
  // true line of the source. Blanks are trimmed for the emptiness test alone: a line with a blank
  // before its "#" is kept as a record.
  for (const Line& line : text::numbered_lines(all))
    if (!text::trim(line.text).empty() && !text::begins_with(line.text, "#")) lines.push_back(line);
  return lines;
}

using Fields = std::vector<std::string_view>;

// Empty fields are kept, so the number of fields is the number of TABs plus one: "А", TAB, TAB,
// "Б" gives three, the middle one empty. The fields are views into the line and must not outlive
// its text.
Fields split_tabs(std::string_view line) {
  Fields fields;
  while (true) {
    const std::size_t tab = line.find('\t');
    // Without a further TAB, substr(0, npos) takes the rest of the line, so the last field is
    // stored before the return.
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

unsigned width_of(std::string_view table_file, std::string_view field) {
  for (const TableLayout& t : base_tables())
    if (t.file == table_file)
      for (const table::FieldInfo& f : t.fields)
        if (f.name == field) return f.width;
  // A wrong name here is a mistake in the calling code and not in the content, so it is thrown
  // rather than added to the faults.
  throw std::logic_error("no field " + std::string(field) + " in " + std::string(table_file));
}

// Collects the faults of every file, so one build names them all.
class Checker {
 public:

  // Only records the fault; the caller itself must leave the row or line afterwards.
  void fault(std::string_view file, int line, const std::string& what) {
    faults_.push_back(std::string(file) + ":" + std::to_string(line) + ": " + what);
  }
  const std::vector<std::string>& faults() const { return faults_; }

  // Window text of a UTF-8 source text, or nothing after reporting a fault.
  std::optional<std::string> window_text(std::string_view file, int line, std::string_view utf8) {
    // The question marks are counted, not just looked for, because a sentence may hold its own.
    // "Как?" has one on both sides and passes; "→?" has one in the source and two after the
    // conversion, and is refused.
    const std::string converted = text::utf8_to_cp1251(utf8);
    // The conversion writes "?" for what CP1251 cannot hold.
    if (std::count(converted.begin(), converted.end(), '?') != std::count(utf8.begin(), utf8.end(), '?')) {
      fault(file, line, "a character that the window's code page cannot hold: " + std::string(utf8));
      return std::nullopt;
    }
    // The cast matters where char is signed: the letter А is 0xC0 in CP1251, which would read as
    // -64 and pass for a control character.
    for (const char ch : converted)
      if (static_cast<unsigned char>(ch) < 0x20) {
        fault(file, line, "a control character (a tab where a field was expected?): " + std::string(utf8));
        return std::nullopt;
      }
    return converted;
  }

  // One word of a word table, stored form; nothing after reporting a fault.
  std::optional<std::string> word(std::string_view file, int line, std::string_view utf8,
                                  std::string_view table_file, std::string_view field) {
    return stored_field(file, line, utf8, table_file, field, true);
  }

  // A code field (TYP, PAD, ROD, CHI, the triad relation): not a word, so
  // any character but a control one; non-empty and within its width.
  std::optional<std::string> code(std::string_view file, int line, std::string_view utf8,
                                  std::string_view table_file, std::string_view field) {
    return stored_field(file, line, utf8, table_file, field, false);
  }

  std::optional<long> number(std::string_view file, int line, std::string_view value,
                             std::string_view table_file, std::string_view field) {
    long n = 0;
    // from_chars stops at the first character that is not a digit, so the end pointer is compared
    // too: "12a" would otherwise pass as 12. A minus sign is taken, a plus sign or a leading blank
    // is not, and a value too big for long comes back as an error.
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || ec != std::errc() || ptr != value.data() + value.size()) {
      fault(file, line, std::string(field) + " \"" + std::string(value) + "\" is not a whole number");
      return std::nullopt;
    }
    // The width is measured on the number written anew, not on the source text: "007" counts as
    // one digit, while "-1" takes two places.
    if (std::to_string(n).size() > width_of(table_file, field)) {
      fault(file, line, std::string(field) + " " + std::string(value) + " does not fit its field (" +
                            std::to_string(width_of(table_file, field)) + " digits)");
      return std::nullopt;
    }
    return n;
  }

  // The record lines of a source file; none, after reporting it, when the
  // file is missing.
  std::vector<Line> lines(const ContentSources& sources, const char* file) {
    const auto it = sources.find(file);
    if (it == sources.end()) {
      fault(file, 0, "the file is missing");
      return {};
    }
    return record_lines(it->second);
  }

  // Calls read(fields, line number) for each record line of a TAB-separated
  // file, in order; a line without the `expected` number of fields (`names`)
  // is reported instead.
  template <class Read>
  void each_row(const ContentSources& sources, const char* file, std::size_t expected, std::string_view names,
                Read read) {
    for (const Line& line : lines(sources, file)) {
      const Fields f = split_tabs(line.text);
      // The count must match exactly: a stray TAB at the end of a row makes one more empty field
      // and is refused as well.
      if (f.size() != expected) {
        fault(file, line.number, std::to_string(f.size()) + " TAB-separated fields where " +
                                     std::to_string(expected) + " are expected (" + std::string(names) + ")");
        continue;
      }
      read(f, line.number);
    }
  }

  // A key listed a second time is a fault naming the first line.
  void once(std::string_view file, int line, std::map<std::string, int>& seen, const std::string& key,
            std::string_view what) {
    // emplace leaves an existing entry alone, so a third listing also names the first line.
    // Nothing is returned: the callers store the repeated row all the same. The key must be CP866,
    // as the message converts it from there.
    const auto [it, fresh] = seen.emplace(key, line);
    if (!fresh)
      fault(file, line, std::string(what) + " \"" + text::cp866_to_utf8(key) + "\" is already listed on line " +
                            std::to_string(it->second));
  }

  std::string POLFRAZ_of(std::string_view cp866) { return POLFRAZ(state_, cp866); }

 private:
  // A word or code in stored form, or nothing after reporting the first
  // fault: empty, not window text, (a word only) holding a word separator,
  // wider than its field.
  std::optional<std::string> stored_field(std::string_view file, int line, std::string_view utf8,
                                          std::string_view table_file, std::string_view field, bool is_word) {
    const std::string_view trimmed = text::trim(utf8);
    if (trimmed.empty()) {
      fault(file, line, std::string(field) + " is empty");
      return std::nullopt;
    }
    auto window = window_text(file, line, trimmed);
    if (!window) return std::nullopt;
    // The separator and width tests work on the stored form, which has one byte per letter. A
    // Russian word of four letters takes eight bytes in UTF-8 but counts as four here.
    const std::string stored = stored_form(*window);
    if (is_word && stored.find_first_of(state_.SRAZD) != std::string::npos) {
      fault(file, line, std::string(field) + " \"" + std::string(trimmed) +
                            "\" holds a word separator, so no word of a phrase can ever match it");
      return std::nullopt;
    }
    const unsigned width = width_of(table_file, field);
    if (stored.size() > width) {
      fault(file, line, std::string(field) + " \"" + std::string(trimmed) + "\" is longer than its field (" +
                            std::to_string(width) + " characters)");
      return std::nullopt;
    }
    return stored;
  }

  std::vector<std::string> faults_;
  // One state serves the whole run: it supplies the separators SRAZD and is what POLFRAZ works on.
  ProgramState state_;
};

// Each sentence has two forms: the import form is tested and compared for repeats, the window text
// is what gets stored. Lines that differ in the source but have the same import form are therefore
// reported as repeats.
void read_sentences(Checker& check, const ContentSources& sources, StarterContent& out) {
  const char* file = files::kSentences;
  static const std::string masculine = "1М"_866;
  std::map<std::string, int> seen;
  for (const Line& line : check.lines(sources, file)) {
    const auto window = check.window_text(file, line.number, text::trim(line.text));
    if (!window) continue;
    const std::string analysed = import_form(*window);
    if (!text_import_learns(analysed)) {
      check.fault(file, line.number, "too short to be learned (the text import takes more than 10 characters): " +
                                         std::string(line.text));
      continue;
    }
    if (check.POLFRAZ_of(analysed) == masculine) {
      check.fault(file, line.number, "speaks of the speaker in the masculine (POLFRAZ 1М), so it would "
                                     "not be learned and VORNA is a she: " + std::string(line.text));
      continue;
    }
    check.once(file, line.number, seen, analysed, "the sentence");
    out.sentences.push_back({*window, line.number});
  }
}

void read_endings(Checker& check, const ContentSources& sources, StarterContent& out) {
  const char* file = files::kEndings;
  std::map<std::string, int> seen;
  check.each_row(sources, file, 6, "OK TYP PAD ROD CHI IVESOK", [&](const Fields& f, int n) {
    auto ok = check.word(file, n, f[0], "OKON.DIA", "OK");
    auto typ = check.code(file, n, f[1], "OKON.DIA", "TYP");
    auto pad = check.code(file, n, f[2], "OKON.DIA", "PAD");
    auto rod = check.code(file, n, f[3], "OKON.DIA", "ROD");
    auto chi = check.code(file, n, f[4], "OKON.DIA", "CHI");
    auto bonus = check.number(file, n, f[5], "OKON.DIA", "IVESOK");
    // All six fields are checked before the row is given up, so one build names every bad field of
    // it.
    if (!ok || !typ || !pad || !rod || !chi || !bonus) return;
    // OKON looks up the last five, four, three and two letters of a word.
    if (ok->size() < 2) {
      check.fault(file, n, "the ending \"" + std::string(f[0]) + "\" is shorter than 2 letters: never looked up");
      return;
    }
    check.once(file, n, seen, *ok, "the ending");
    out.endings.push_back({*ok, *typ, *pad, *rod, *chi, *bonus, n});
  });
}

void read_words(Checker& check, const ContentSources& sources, StarterContent& out) {
  const char* file = files::kWords;
  std::map<std::string, int> seen;
  check.each_row(sources, file, 3, "WORD LEN VES", [&](const Fields& f, int n) {
    auto word = check.word(file, n, f[0], "WORDL.DIA", "WORD");
    auto len = check.number(file, n, f[1], "WORDL.DIA", "LEN");
    auto ves = check.number(file, n, f[2], "WORDL.DIA", "VES");
    if (!word || !len || !ves) return;
    // FWORDL seeks a word's first 3 letters and takes only listed words that
    // begin with them.
    if (word->size() < 3) {
      check.fault(file, n, "\"" + std::string(f[0]) + "\" is shorter than 3 letters: the word list never finds it");
      return;
    }
    // number() lets zero and negative values through if they fit the width, so the lower bound has
    // to be tested here.
    if (*len < 1) {
      check.fault(file, n, "LEN " + std::to_string(*len) + " gives no stem; it must be 1 or more");
      return;
    }
    check.once(file, n, seen, *word, "the word");
    out.words.push_back({*word, *len, *ves, n});
  });
}

// The whole line is one word here, so a TAB inside it is refused as a control character instead of
// splitting it.
void read_items(Checker& check, const ContentSources& sources, const char* file, std::string_view table_file,
                std::string_view field, std::vector<StarterItem>& out) {
  std::map<std::string, int> seen;
  for (const Line& line : check.lines(sources, file)) {
    auto word = check.word(file, line.number, line.text, table_file, field);
    if (!word) continue;
    check.once(file, line.number, seen, *word, "the word");
    out.push_back({*word, line.number});
  }
}

void read_farewells(Checker& check, const ContentSources& sources, StarterContent& out) {
  const char* file = files::kFarewells;
  const unsigned width = width_of("KONDIAL.DIA", "SENT");
  std::map<std::string, int> seen;
  for (const Line& line : check.lines(sources, file)) {
    const auto window = check.window_text(file, line.number, text::trim(line.text));
    if (!window) continue;
    // Unlike the sentences, farewells are kept in stored form, and the width and the repeats are
    // judged on that form.
    const std::string stored = stored_form(*window);
    if (stored.size() > width) {
      check.fault(file, line.number, "longer than the field SENT of KONDIAL (" + std::to_string(width) +
                                         " characters): " + std::string(line.text));
      continue;
    }
    check.once(file, line.number, seen, stored, "the farewell");
    out.farewells.push_back({stored, line.number});
  }
}

void read_triads(Checker& check, const ContentSources& sources, StarterContent& out) {
  const char* file = files::kTriads;
  std::map<std::string, int> seen;
  check.each_row(sources, file, 3, "WORDA RELATION WORDB", [&](const Fields& f, int n) {
    auto a = check.word(file, n, f[0], "TRIAD.DIA", "WORDA");
    auto relation = check.code(file, n, f[1], "TRIAD.DIA", "WORDS");
    auto b = check.word(file, n, f[2], "TRIAD.DIA", "WORDB");
    if (!a || !relation || !b) return;
    // The relation is left out of the key, so the same two words with another relation count as a
    // repeat, while the two words in reverse order do not.
    check.once(file, n, seen, *a + " - " + *b, "the triad");
    out.triads.push_back({*a, *relation, *b, n});
  });
}

void read_pairs(Checker& check, const ContentSources& sources, StarterContent& out) {
  const char* file = files::kPairs;
  std::map<std::string, int> seen;
  check.each_row(sources, file, 4, "WORD1 WORD2 WORDA WORDB", [&](const Fields& f, int n) {
    auto w1 = check.word(file, n, f[0], "PARW.DIA", "WORD1");
    auto w2 = check.word(file, n, f[1], "PARW.DIA", "WORD2");
    auto wa = check.word(file, n, f[2], "PARW.DIA", "WORDA");
    auto wb = check.word(file, n, f[3], "PARW.DIA", "WORDB");
    if (!w1 || !w2 || !wa || !wb) return;
    // The key is the first two words alone: a second row with the same WORD1 and WORD2 is a fault
    // even if its WORDA and WORDB differ.
    check.once(file, n, seen, *w1 + " " + *w2, "the pair");
    out.pairs.push_back({*w1, *w2, *wa, *wb, n});
  });
}

void read_settings(Checker& check, const ContentSources& sources, StarterContent& out) {
  const char* file = files::kConst;
  const TableLayout* layout = nullptr;
  // The layout of CONST tells which field names exist, their type and width. base_tables() must
  // list CONST.DIA, since every row is looked up through this pointer.
  for (const TableLayout& t : base_tables())
    if (t.file == "CONST.DIA") layout = &t;
  std::map<std::string, int> seen;
  check.each_row(sources, file, 2, "FIELD VALUE", [&](const Fields& f, int n) {
    const std::string name(text::trim(f[0]));
    const auto field = std::find_if(layout->fields.begin(), layout->fields.end(),
                                    [&](const table::FieldInfo& fi) { return fi.name == name; });
    if (field == layout->fields.end()) {
      check.fault(file, n, "CONST has no field \"" + name + "\"");
      return;
    }
    const std::string_view value = text::trim(f[1]);
    std::string stored;
    if (field->type == 'N') {
      const auto number = check.number(file, n, value, "CONST.DIA", name);
      if (!number) return;
      // Writing the number anew drops leading zeros, so "007" is stored as "7".
      stored = std::to_string(*number);
    } else {
      const auto window = check.window_text(file, n, value);
      if (!window) return;
      // An empty value is accepted for a character field, whereas number() refuses it for a
      // numeric one.
      stored = text::cp1251_to_cp866(*window);  // settings are compared as written
      if (stored.size() > field->width) {
        check.fault(file, n, name + " \"" + std::string(value) + "\" is longer than its field (" +
                                 std::to_string(field->width) + " characters)");
        return;
      }
    }
    // The name is noted only after its value has passed, so a refused row does not block a later
    // good one. A repeated field is not stored: the first value stays.
    const auto [it, fresh] = seen.emplace(name, n);
    if (!fresh) {
      check.fault(file, n, name + " is already set on line " + std::to_string(it->second));
      return;
    }
    out.settings.emplace_back(name, stored);
  });
}

}  // namespace

// The base class is initialised before the member, so the message is built from the list before
// the list is moved away.
ContentError::ContentError(std::vector<std::string> faults)
    : std::runtime_error(join_faults(faults)), faults_(std::move(faults)) {}

std::string stored_form(std::string_view window) { return text::typed_phrase(window); }

// The result is copied into a string because trim gives a view, and the converted line it looks
// into is a temporary that ends with this statement.
std::string import_form(std::string_view window) { return std::string(text::trim(text_import_line(window))); }

StarterContent parse_starter_content(const ContentSources& sources) {
  std::vector<std::string> faults;
  StarterContent out = read_starter_content(sources, faults);
  // Thrown only after every file has been read, so the exception lists the faults of all of them;
  // the rows read so far are dropped.
  if (!faults.empty()) throw ContentError(std::move(faults));
  return out;
}

ContentSources read_content_folder(const std::filesystem::path& folder) {
  ContentSources sources;
  for (const char* name : starter_files::kAll) {
    // Binary mode keeps the bytes as they are on every platform.
    std::ifstream in(folder / name, std::ios::binary);
    // A file that cannot be opened is left out of the map, and the reader then reports it as
    // missing.
    if (!in) continue;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.bad()) sources.emplace(name, std::move(text));
  }
  return sources;
}

StarterContent read_starter_content(const ContentSources& sources, std::vector<std::string>& faults) {
  Checker check;
  StarterContent out;
  read_sentences(check, sources, out);
  read_endings(check, sources, out);
  read_words(check, sources, out);
  read_items(check, sources, files::kPrefixes, "PRIST.DIA", "PRIST", out.prefixes);
  read_items(check, sources, files::kHomonyms, "OMON.DIA", "WORD", out.homonyms);
  read_items(check, sources, files::kSamoob, "SAMOOB.DIA", "WORD", out.samoob);
  read_triads(check, sources, out);
  read_pairs(check, sources, out);
  read_farewells(check, sources, out);
  read_settings(check, sources, out);
  // Faults are added behind those the caller already has, in the order the files were read. The
  // readers share no rows, so changing their order changes only the order of the faults.
  faults.insert(faults.end(), check.faults().begin(), check.faults().end());
  return out;
}

}  // namespace vorna
