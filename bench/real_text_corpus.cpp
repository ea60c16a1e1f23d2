/*
 * Collects distinct Russian sentences in CP1251 from the text of installed Debian packages. The
 * bytes of a file come in through read_plain or read_gzip, then fortune_text, roff_text or
 * html_text strips the markup and leaves UTF-8 in which an empty line ("\n\n") ends a paragraph.
 * Collector cuts those paragraphs into sentences, filters them and stores the new ones in the
 * RealText result. One Collector serves the whole run, so a sentence found in two packages counts
 * for the one read first. The fortunes have to be read first: fortune_sentences marks them as the
 * front part of the list, and without them the result is empty.
 */
#include "real_text_corpus.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <unordered_set>

#include "text/codepage.h"

namespace vorna::bench {
namespace {

namespace fs = std::filesystem;

// Regular files of a folder (symbolic links are other names of the same
// text), sorted so the sentences come in the same order on every machine.
std::vector<fs::path> files_in(const fs::path& folder, const std::function<bool(const fs::path&)>& wanted) {
  // A folder that is missing or cannot be opened gives an empty list: with the error code the
  // iterator reports the failure instead of throwing, and the loop ends.
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && !it->is_symlink() && wanted(it->path())) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string read_plain(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Returns the unpacked contents, or an empty string when the file cannot be opened. gzread gives 0
// at the end and a negative number on an error; both end the loop, and what was unpacked before an
// error is kept.
std::string read_gzip(const fs::path& p) {
  std::string out;
  gzFile f = gzopen(p.c_str(), "rb");
  if (!f) return out;
  char buf[65536];
  for (int n; (n = gzread(f, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  gzclose(f);
  return out;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// A fortune file: fortunes separated by lines of "%"; the author lines
// ("-- Name", indented) are not part of what was said.
std::string fortune_text(const std::string& raw) {
  std::string out;
  std::istringstream in(raw);
  for (std::string line; std::getline(in, line);) {
    // "\r" counts as blank here, so an empty line with a CR LF ending is still seen as empty and
    // breaks the paragraph.
    const auto first = line.find_first_not_of(" \t\r");
    const std::string_view body = first == std::string::npos ? "" : std::string_view(line).substr(first);
    // Lines of one fortune are joined by a blank, so a sentence wrapped over several lines stays
    // whole; the "\n\n" is the break that Collector::add_text splits at.
    if (body == "%" || body.empty()) out += "\n\n";
    else if (!starts_with(body, "--")) (out += body) += ' ';
  }
  return out;
}

// A manual page in roff: request lines that start a paragraph break it, the
// font requests keep their words, other requests and escapes go.
std::string roff_text(const std::string& raw) {
  std::string out;
  std::istringstream in(raw);
  for (std::string line; std::getline(in, line);) {
    if (starts_with(line, ".") || starts_with(line, "'")) {
      // The request name runs from after the dot to the first blank: ".SH NAME" gives "SH", and a
      // line without a blank gives all that follows the dot.
      const std::string request = line.substr(1, line.find(' ') == std::string::npos ? std::string::npos : line.find(' ') - 1);
      static const char* const kFonts[] = {"B", "I", "BR", "IR", "RB", "BI", "IB", "RI"};
      // A font request loses its dot, name and one blank, and its words go on in the running
      // sentence: ".B word" becomes "word". A bare ".B" has no words to keep and breaks the
      // paragraph like the other requests.
      if (std::find(std::begin(kFonts), std::end(kFonts), request) != std::end(kFonts) &&
          line.size() > request.size() + 2)
        line = line.substr(request.size() + 2);
      else {
        out += "\n\n";
        continue;
      }
    }
    std::string plain;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') continue;
      // A backslash at the very end of a line has nothing to escape and is kept as it is.
      if (line[i] != '\\' || i + 1 == line.size()) {
        plain += line[i];
        continue;
      }
      const char e = line[++i];
      // At this point i stands on the character after the backslash, and the loop's own ++i steps
      // past it. So "\fBword\fR" gives "word", "\(em" vanishes, and an escape not named here loses
      // just the backslash and that one character.
      if (e == 'f' && i + 1 < line.size()) ++i;                    // \fB \fI \fR \fP
      else if (e == '(' && i + 2 < line.size()) i += 2;           // \(em and the like
      else if (e == '-' || e == 'e') plain += e == '-' ? '-' : '\\';
      else if (e == ' ') plain += ' ';
    }
    (out += plain) += ' ';
  }
  return out;
}

// Encodes one code point in one to three bytes: 0x2014 becomes E2 80 94. Code points from 0x10000
// up add nothing; CP1251 has no place for them anyway.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) out += static_cast<char>(cp);
  else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// An HTML page: the text of its paragraphs, without code blocks, scripts
// and styles, entities decoded.
std::string html_text(const std::string& raw) {
  std::string out;
  std::size_t i = 0;
  // Compares without regard to case, but `word` itself must be given in lower case. A word that
  // would run past the end of the page does not match.
  auto lower_at = [&](std::size_t at, std::string_view word) {
    if (at + word.size() > raw.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
      if (std::tolower(static_cast<unsigned char>(raw[at + k])) != word[k]) return false;
    return true;
  };
  while (i < raw.size()) {
    const char ch = raw[i];
    if (ch == '<') {
      bool skipped = false;
      for (std::string_view block : {"script", "style", "pre"})
        if (lower_at(i + 1, block)) {
          const std::string close = "</" + std::string(block);
          std::size_t end = i;
          // Steps from one "</" to the next until the block's own closing tag. i is then left on
          // that tag, so the code below consumes it like any other tag.
          while ((end = raw.find("</", end + 1)) != std::string::npos && !lower_at(end, close)) {}
          i = end == std::string::npos ? raw.size() : end;
          skipped = true;
          break;
        }
      const std::size_t end = raw.find('>', i);
      std::string_view tag = std::string_view(raw).substr(i + 1, end == std::string::npos ? 0 : end - i - 1);
      // With the slash removed, closing tags break paragraphs just as opening ones do. Tags
      // outside the list, such as <b> or <a>, add nothing, so a sentence runs on through them.
      if (!tag.empty() && tag[0] == '/') tag.remove_prefix(1);
      static const char* const kBreaks[] = {"p", "div", "li", "h1", "h2", "h3", "h4", "h5", "td", "dt", "dd", "br", "tr", "title"};
      const std::string name(tag.substr(0, tag.find_first_of(" \t\r\n/")));
      std::string lname;
      for (char n : name) lname += static_cast<char>(std::tolower(static_cast<unsigned char>(n)));
      out += skipped || std::find(std::begin(kBreaks), std::end(kBreaks), lname) != std::end(kBreaks) ? "\n\n" : "";
      i = end == std::string::npos ? raw.size() : end + 1;
    } else if (ch == '&') {
      const std::size_t semi = raw.find(';', i);
      // An "&" with no ";" within ten characters is taken as plain text and copied.
      if (semi == std::string::npos || semi - i > 10) {
        out += ch;
        ++i;
        continue;
      }
      const std::string name = raw.substr(i + 1, semi - i - 1);
      static const std::pair<const char*, std::uint32_t> kNamed[] = {
          {"amp", '&'},     {"lt", '<'},         {"gt", '>'},        {"quot", '"'},     {"apos", '\''},
          {"nbsp", ' '},    {"laquo", 0xAB},     {"raquo", 0xBB},    {"mdash", 0x2014}, {"ndash", 0x2013},
          {"hellip", 0x2026}, {"copy", 0xA9}};
      // 0 means not recognised, and the entity is then copied unchanged. Numeric ones are read in
      // base 16 after "#x" and in base 10 after "#": "&#x430;" and "&#1072;" both give 0x430.
      std::uint32_t cp = 0;
      if (!name.empty() && name[0] == '#')
        cp = static_cast<std::uint32_t>(std::strtoul(name.c_str() + (name.size() > 1 && (name[1] == 'x' || name[1] == 'X') ? 2 : 1), nullptr,
                                                     name.size() > 1 && (name[1] == 'x' || name[1] == 'X') ? 16 : 10));
      else
        for (const auto& [n, c] : kNamed)
          if (name == n) cp = c;
      if (cp == 0) out += raw.substr(i, semi - i + 1);
      else append_utf8(out, cp);
      i = semi + 1;
    } else {
      out += ch;
      ++i;
    }
  }
  return out;
}

// In CP1251 the Russian letters fill 0xC0 to 0xFF, except Ё (0xA8) and ё (0xB8), which lie apart
// and need their own tests here and in the two functions below.
bool is_cp1251_letter(unsigned char c) { return c >= 0xC0 || c == 0xA8 || c == 0xB8; }
bool is_cp1251_capital(unsigned char c) { return (c >= 0xC0 && c <= 0xDF) || c == 0xA8 || (c >= 'A' && c <= 'Z'); }

// Capitals for comparing sentences, worked out from the byte values so that the result does not
// depend on the locale.
std::string upper_1251(std::string s) {
  for (char& ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0xE0) ch = static_cast<char>(c - 0x20);
    else if (c == 0xB8) ch = static_cast<char>(0xA8);
    else if (c >= 'a' && c <= 'z') ch = static_cast<char>(c - 0x20);
  }
  return s;
}

// Holds a reference to the result, which must outlive it. The set of sentences already seen lasts
// as long as the Collector, across files and packages.
class Collector {
 public:
  explicit Collector(RealText& out) : out_(out) {}

  // Adds the sentences of running UTF-8 text; returns how many were new.
  std::size_t add_text(const std::string& utf8) {
    std::size_t added = 0;
    std::size_t start = 0;
    while (start < utf8.size()) {
      std::size_t end = utf8.find("\n\n", start);
      if (end == std::string::npos) end = utf8.size();
      added += add_paragraph(text::utf8_to_cp1251(utf8.substr(start, end - start)));
      start = end + 2;
    }
    return added;
  }

 private:
  std::size_t add_paragraph(const std::string& cp1251) {
    // Blanks folded: the paragraph as one line.
    std::string p;
    for (char ch : cp1251) {
      const bool blank = ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\xA0';
      if (blank) {
        // Leading blanks are dropped and runs become one. The sentence search below relies on
        // this: after a stop, p[i + 1] is the blank and p[i + 2] the first character of the next
        // word.
        if (!p.empty() && p.back() != ' ') p += ' ';
      } else {
        p += ch;
      }
    }
    std::size_t added = 0, begin = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
      const char c = p[i];
      const bool stop = c == '.' || c == '!' || c == '?' || c == '\x85';
      // A stop ends a sentence when a blank and a likely opening follow: a capital, a dash, « or a
      // quotation mark. "Он ушёл. Она ждёт." is cut after the first stop, while "и т. д." stays
      // whole because "д" is small. In an ellipsis of three dots just the last one can qualify.
      if (!stop || i + 2 >= p.size() || p[i + 1] != ' ') continue;
      const auto next = static_cast<unsigned char>(p[i + 2]);
      if (!is_cp1251_capital(next) && next != '-' && next != 0x97 && next != 0x96 && next != 0xAB && next != '"')
        continue;
      added += keep(p.substr(begin, i + 1 - begin));
      begin = i + 2;
    }
    // The rest of the paragraph is offered as a sentence too, with or without a closing stop.
    if (begin < p.size()) added += keep(p.substr(begin));
    return added;
  }

  // Stores one sentence if it passes the filters; returns 1 if stored and 0 if refused, so callers
  // can add up the results.
  std::size_t keep(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    if (s.size() <= 10 || s.size() > 300) return 0;
    if (s.find('?') != std::string::npos) {
      // "?" also stands for what CP1251 cannot hold: keep only real questions.
      if (s.find('?') != s.size() - 1) return 0;
    }
    std::size_t letters = 0, cyrillic = 0;
    for (char ch : s) {
      const auto c = static_cast<unsigned char>(ch);
      if (is_cp1251_letter(c)) ++cyrillic, ++letters;
      else if (std::isalpha(c)) ++letters;
    }
    // At least eight Cyrillic letters, and at least 80% of the letters Cyrillic: 8 with 2 Latin
    // passes (80 against 80), 8 with 3 does not (80 against 88).
    if (letters == 0 || cyrillic * 10 < letters * 8 || cyrillic < 8) return 0;
    // Sentences that differ just in case count as the same, and the spelling met first is the one
    // stored.
    if (!seen_.insert(upper_1251(s)).second) return 0;
    out_.sentences.push_back(std::move(s));
    return 1;
  }

  RealText& out_;
  std::unordered_set<std::string> seen_;
};

struct Source {
  const char* package;
  const char* folder;
  enum class Kind { kFortune, kRoffGzip, kHtml } kind;
};

// Appends one report even when nothing was found, since read_real_text looks at the last report
// straight after the call.
void read_source(const Source& s, Collector& collect, RealText& out) {
  SourceReport report{s.package, s.folder};
  std::vector<fs::path> files;
  if (s.kind == Source::Kind::kRoffGzip) {
    std::error_code ec;
    std::vector<fs::path> sections;
    for (fs::directory_iterator it(s.folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_directory() && starts_with(it->path().filename().string(), "man")) sections.push_back(it->path());
    // Directory order is not fixed, so the sections are sorted as well as the files within them;
    // otherwise the order of the sentences could differ between machines.
    std::sort(sections.begin(), sections.end());
    for (const fs::path& section : sections)
      for (const fs::path& f : files_in(section, [](const fs::path& p) { return p.extension() == ".gz"; }))
        files.push_back(f);
  } else if (s.kind == Source::Kind::kHtml) {
    files = files_in(s.folder, [](const fs::path& p) { return p.extension() == ".html"; });
  } else {
    files = files_in(s.folder, [](const fs::path& p) { return p.extension() != ".dat"; });
  }
  // "Present" means that at least one wanted file was found; an existing but empty folder counts
  // as missing.
  report.present = !files.empty();
  report.files = files.size();
  for (const fs::path& f : files) {
    switch (s.kind) {
      case Source::Kind::kFortune: report.sentences += collect.add_text(fortune_text(read_plain(f))); break;
      case Source::Kind::kRoffGzip: report.sentences += collect.add_text(roff_text(read_gzip(f))); break;
      case Source::Kind::kHtml: report.sentences += collect.add_text(html_text(read_plain(f))); break;
    }
  }
  out.sources.push_back(report);
}

}  // namespace

RealText read_real_text() {
  static const Source kSources[] = {
      {kFortunePackage, kFortuneFolder, Source::Kind::kFortune},
      {"manpages-ru", "/usr/share/man/ru", Source::Kind::kRoffGzip},
      {"doublecmd-help-ru", "/usr/share/doublecmd/doc/ru", Source::Kind::kHtml},
      {"aptitude-doc-ru", "/usr/share/doc/aptitude/html/ru", Source::Kind::kHtml},
      {"developers-reference-ru", "/usr/share/developers-reference/ru", Source::Kind::kHtml},
      {"maint-guide-ru", "/usr/share/doc/maint-guide-ru/html", Source::Kind::kHtml},
      {"debian-faq-ru", "/usr/share/doc/debian/FAQ/ru", Source::Kind::kHtml},
  };
  RealText out;
  Collector collect(out);
  for (const Source& s : kSources) {
    read_source(s, collect, out);
    // Without fortunes the other packages are not read, and the caller gets a result with no
    // sentences and no reports. Otherwise the count is taken now, before other packages add
    // theirs, so indexes below fortune_sentences are fortunes; the benchmark draws its held-out
    // phrases from that range.
    if (&s == &kSources[0]) {
      if (!out.sources.back().present) return {};
      out.fortune_sentences = out.sentences.size();
    }
  }
  return out;
}

}  // namespace vorna::bench
