// vorna_starter_generator DATA_FOLDER OUTPUT.cpp
//
// Reads the starter content (data/starter/), checks it, and writes a C++
// source that holds it in stored form, so the executable carries the starter
// base without reading any file at run time. Faults are printed as
// "<folder>/<file>:<line>: <what>" and end the build; the output is then not
// written (it is written to a temporary name and renamed when complete).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "starter/content_parser.h"

namespace {

namespace fs = std::filesystem;
using namespace vorna;

// A C++ string literal of any bytes: printable ASCII as is, the rest as
// three-digit octal escapes (which never swallow the next character).
std::string literal(std::string_view bytes) {
  std::string out = "\"";
  for (const char ch : bytes) {
    // Plain char may be signed: without the cast a byte such as 0x80 would be negative and %o
    // would print it as a long sign-extended number instead of 200.
    const auto b = static_cast<unsigned char>(ch);
    // Quote and backslash would end or alter the literal, and two question marks in a row could
    // start a trigraph, so these go out as octal too: A"B becomes "A\042B".
    if (b >= 0x20 && b < 0x7F && ch != '"' && ch != '\\' && ch != '?') {
      out += ch;
    } else {
      // The longest escape is a backslash, three digits (\377 for 255) and the closing zero, five
      // bytes in all.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", b);
      out += buf;
    }
  }
  return out + "\"";
}

// Writes one constexpr array and its row count. `emit` writes only what stands between the braces,
// to the same stream, with the values in the order of the fields of the struct named by `type`,
// since the rows are initialised by position.
template <class Row, class Emit>
void table(std::ostream& out, const char* type, const char* name, const std::vector<Row>& rows, Emit emit) {
  out << "constexpr " << type << ' ' << name << "[] = {\n";
  for (const Row& r : rows) {
    out << "    {";
    emit(r);
    out << "},\n";
  }
  if (rows.empty()) out << "    {},\n";  // an array may not be empty; the count below says 0
  // The count comes from `rows`, not from the array, so the placeholder row of an empty table is
  // never copied: copy_rows gets n = 0.
  out << "};\n"
      << "constexpr std::size_t " << name << "Count = " << rows.size() << ";\n\n";
}

// Builds the whole source in memory: the row structs, one array per table, then the function that
// copies the arrays into a StarterContent. A new field has to be added in all three places, in the
// same order.
std::string generate(const StarterContent& c) {
  std::ostringstream out;
  out << "// Generated from data/starter/ by vorna_starter_generator: edit the sources there.\n"
         "#include <cstddef>\n#include <string_view>\n\n#include \"starter/starter_content.h\"\n\n"
         "namespace vorna {\nnamespace {\n\n"
         "struct TextRow { std::string_view text; int line; };\n"
         "struct EndingRow { std::string_view OK, TYP, PAD, ROD, CHI; long IVESOK; int line; };\n"
         "struct WordRow { std::string_view WORD; long LEN, VES; int line; };\n"
         "struct TriadRow { std::string_view WORDA, WORDS, WORDB; int line; };\n"
         "struct PairRow { std::string_view WORD1, WORD2, WORDA, WORDB; int line; };\n"
         "struct SettingRow { std::string_view field, value; };\n\n";

  // Serves every table that is just a text and its source line; the generated `sentence` and
  // `item` makers turn the common TextRow back into the two different content types.
  const auto text_rows = [&](const char* name, const auto& rows) {
    table(out, "TextRow", name, rows, [&](const auto& r) { out << literal(r.text) << ", " << r.line; });
  };
  text_rows("kSentences", c.sentences);
  table(out, "EndingRow", "kEndings", c.endings, [&](const StarterEnding& r) {
    out << literal(r.OK) << ", " << literal(r.TYP) << ", " << literal(r.PAD) << ", " << literal(r.ROD) << ", "
        << literal(r.CHI) << ", " << r.IVESOK << ", " << r.line;
  });
  table(out, "WordRow", "kWords", c.words, [&](const StarterWord& r) {
    out << literal(r.WORD) << ", " << r.LEN << ", " << r.VES << ", " << r.line;
  });
  text_rows("kPrefixes", c.prefixes);
  text_rows("kHomonyms", c.homonyms);
  text_rows("kSamoob", c.samoob);
  text_rows("kFarewells", c.farewells);
  table(out, "TriadRow", "kTriads", c.triads, [&](const StarterTriad& r) {
    out << literal(r.WORDA) << ", " << literal(r.WORDS) << ", " << literal(r.WORDB) << ", " << r.line;
  });
  // All four words have the same type, so a swapped pair here would still compile and only show as
  // wrong content.
  table(out, "PairRow", "kPairs", c.pairs, [&](const StarterPair& r) {
    out << literal(r.WORD1) << ", " << literal(r.WORD2) << ", " << literal(r.WORDA) << ", " << literal(r.WORDB)
        << ", " << r.line;
  });
  // A setting carries no source line, so its row has just the field and the value.
  table(out, "SettingRow", "kSettings", c.settings,
        [&](const Setting& s) { out << literal(s.first) << ", " << literal(s.second); });

  // The generated function fills a local static on its first call and returns the same object
  // afterwards; `s` copies each view into a string the content owns.
  out << "template <class Out, class Row, class Make>\n"
         "void copy_rows(Out& out, const Row* rows, std::size_t n, Make make) {\n"
         "  out.reserve(n);\n"
         "  for (std::size_t i = 0; i < n; ++i) out.push_back(make(rows[i]));\n"
         "}\n\n"
         "std::string s(std::string_view v) { return std::string(v); }\n\n"
         "}  // namespace\n\n"
         "const StarterContent& built_in_starter_content() {\n"
         "  static const StarterContent content = [] {\n"
         "    StarterContent c;\n"
         "    const auto sentence = [](const TextRow& r) { return StarterSentence{s(r.text), r.line}; };\n"
         "    const auto item = [](const TextRow& r) { return StarterItem{s(r.text), r.line}; };\n"
         "    copy_rows(c.sentences, kSentences, kSentencesCount, sentence);\n"
         "    copy_rows(c.endings, kEndings, kEndingsCount, [](const EndingRow& r) {\n"
         "      return StarterEnding{s(r.OK), s(r.TYP), s(r.PAD), s(r.ROD), s(r.CHI), r.IVESOK, r.line};\n"
         "    });\n"
         "    copy_rows(c.words, kWords, kWordsCount,\n"
         "              [](const WordRow& r) { return StarterWord{s(r.WORD), r.LEN, r.VES, r.line}; });\n"
         "    copy_rows(c.prefixes, kPrefixes, kPrefixesCount, item);\n"
         "    copy_rows(c.homonyms, kHomonyms, kHomonymsCount, item);\n"
         "    copy_rows(c.samoob, kSamoob, kSamoobCount, item);\n"
         "    copy_rows(c.farewells, kFarewells, kFarewellsCount, item);\n"
         "    copy_rows(c.triads, kTriads, kTriadsCount,\n"
         "              [](const TriadRow& r) { return StarterTriad{s(r.WORDA), s(r.WORDS), s(r.WORDB), r.line}; });\n"
         "    copy_rows(c.pairs, kPairs, kPairsCount, [](const PairRow& r) {\n"
         "      return StarterPair{s(r.WORD1), s(r.WORD2), s(r.WORDA), s(r.WORDB), r.line};\n"
         "    });\n"
         "    copy_rows(c.settings, kSettings, kSettingsCount,\n"
         "              [](const SettingRow& r) { return Setting{s(r.field), s(r.value)}; });\n"
         "    return c;\n"
         "  }();\n"
         "  return content;\n"
         "}\n\n"
         "}  // namespace vorna\n";
  return out.str();
}

}  // namespace

// Exit code 2 means wrong arguments, 1 faulty content or a failed write, 0 a complete output.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vorna_starter_generator DATA_FOLDER OUTPUT.cpp\n";
    return 2;
  }
  const fs::path folder = argv[1];
  const fs::path output = argv[2];

  StarterContent content;
  try {
    // Runs before any output is opened, so faulty content leaves an earlier output as it was.
    content = parse_starter_content(read_content_folder(folder));
  } catch (const ContentError& e) {
    // A fault begins with its file name, so joining it to the folder gives a full path followed by
    // the line.
    for (const std::string& fault : e.faults()) std::cerr << (folder / fault).string() << '\n';
    std::cerr << "vorna_starter_generator: " << e.faults().size() << " fault(s) in the starter content\n";
    return 1;
  }

  // Next to the output, so the rename stays within one folder.
  const fs::path partial = output.string() + ".partial";
  {
    // The block closes the stream before the rename; binary mode keeps line ends the same on every
    // platform.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << generate(content);
    // Stream errors stick, so this one test also catches a failed open or an earlier failed write.
    if (!out.flush()) {
      std::cerr << "vorna_starter_generator: cannot write " << partial.string() << '\n';
      return 1;
    }
  }
  std::error_code ec;
  fs::rename(partial, output, ec);
  if (ec) {
    std::cerr << "vorna_starter_generator: cannot rename " << partial.string() << " to " << output.string()
              << ": " << ec.message() << '\n';
    return 1;
  }
  return 0;
}
