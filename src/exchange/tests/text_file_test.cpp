/*
 * Checks how a text file's bytes are surveyed and cut into lines, using files held in memory. A
 * helper runs the survey first and hands its result to the line reader, then gathers the lines
 * delivered and counts the ones reported as faults. The tests compare these with tables of byte
 * strings: line ends, binary content, blank files, encodings and the length limit. Where only the
 * verdict on a whole file matters, the survey is called on its own.
 */
#include "exchange/text_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "text/codepage.h"

namespace vorna::exchange {
namespace {

using text::operator""_1251;

// A read-only file held in memory.
class MemoryFile final : public table::File {
 public:
  explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {}
  // The offset is tested first because bytes_.size() - offset is unsigned and would wrap to a huge
  // count past the end. A read that crosses the end is cut short: 10 bytes asked at offset 4 of a
  // 6-byte file return 2, and the next read, at offset 6, returns 0.
  std::size_t read_at(std::uint64_t offset, void* buf, std::size_t n) override {
    if (offset >= bytes_.size()) return 0;
    n = std::min<std::size_t>(n, bytes_.size() - offset);
    std::memcpy(buf, bytes_.data() + offset, n);
    return n;
  }
  // Throwing makes a test fail if the code under test ever writes to its input.
  void write_at(std::uint64_t, const void*, std::size_t) override { throw table::IoError("memory", "read only"); }
  std::uint64_t size() override { return bytes_.size(); }
  void truncate(std::uint64_t) override {}
  bool lock(std::uint64_t, std::uint64_t, table::LockKind, bool) override { return true; }
  void unlock(std::uint64_t, std::uint64_t) override {}

 private:
  std::string bytes_;
};

// What one pass over a file delivered: the accepted lines in file order, and a count for each kind
// of fault. A faulty line leaves no entry in text, so later lines move up.
struct Lines {
  std::vector<std::string> text;
  long too_long = 0;
  long undecodable = 0;
};

// Survey and reading must use the same file, since for_each_line takes the survey as its guide.
// survey_out lets a test look at that same survey as well as the lines.
Lines lines_of(const std::string& bytes, TextSurvey* survey_out = nullptr) {
  MemoryFile f(bytes);
  const TextSurvey s = survey_text_file(f);
  if (survey_out) *survey_out = s;
  Lines out;
  for_each_line(f, s, [&](std::string_view t, LineFault fault) {
    if (fault == LineFault::kTooLong) ++out.too_long;
    else if (fault == LineFault::kUndecodable) ++out.undecodable;
    else out.text.emplace_back(t);
  });
  return out;
}

TEST(TextFile, EveryLineEndAndTheEndOfTheFileEndALine) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // Empty lines are neither delivered nor counted: the mixed case has five line ends but gives
  // three lines. A line of two blanks is delivered as it stands.
  const std::vector<Case> cases = {
      {"LF", "one\ntwo\n", {"one", "two"}},
      {"CR", "one\rtwo\r", {"one", "two"}},
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"mixed, empty lines skipped", "one\r\n\r\ntwo\n\nthree\r", {"one", "two", "three"}},
      {"last line without a line end", "one\ntwo", {"one", "two"}},
      {"only a line without a line end", "alone", {"alone"}},
      {"blank lines are lines", "one\n  \ntwo", {"one", "  ", "two"}},
  };
  for (const Case& c : cases) {
    TextSurvey s;
    const Lines got = lines_of(c.bytes, &s);
    EXPECT_EQ(got.text, c.lines) << c.what;
    EXPECT_EQ(s.lines, static_cast<long>(c.lines.size())) << c.what;
    EXPECT_FALSE(s.binary_fault) << c.what;
  }
}

TEST(TextFile, BinaryIsRefusedButZeroPaddingEndsTheText) {
  struct Case {
    const char* what;
    std::string bytes;
    bool binary;
    std::vector<std::string> lines;
  };
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes, where a plain literal turned into a string would end at the
  // first one. Zeros after the last text are padding, while a zero with text after it makes the
  // file binary.
  const std::vector<Case> cases = {
      {"zero padding at the end", "one\ntwo\0\0\0\0"s, false, {"one", "two"}},
      {"DOS end-of-file byte", "one\ntwo\x1A"s, false, {"one", "two"}},
      {"zero inside the text", "one\0two\n"s, true, {}},
      {"control byte", "one\x01two\n"s, true, {}},
      {"tab, vertical tab and form feed are text", "a\tb\vc\fd\n"s, false, {"a\tb\vc\fd"}},
  };
  for (const Case& c : cases) {
    TextSurvey s;
    MemoryFile f(c.bytes);
    s = survey_text_file(f);
    EXPECT_EQ(s.binary_fault.has_value(), c.binary) << c.what;
    // Lines are read only from files the survey accepts; the binary cases leave their list empty
    // because it is not compared.
    if (!c.binary) {
      EXPECT_EQ(lines_of(c.bytes).text, c.lines) << c.what;
    }
  }
  MemoryFile f("ab\x02"s);
  EXPECT_NE(survey_text_file(f).binary_fault->find("0x02"), std::string::npos) << "the fault names the byte";
}

TEST(TextFile, EmptyAndBlankFilesAreBlankOnly) {
  // blank_only is not the same as having no lines: the third file holds lines of blanks and a tab,
  // and still counts as blank.
  for (const std::string bytes : {"", "\r\n\r\n", "   \n\t\n"}) {
    MemoryFile f(bytes);
    EXPECT_TRUE(survey_text_file(f).blank_only) << '"' << bytes << '"';
  }
  MemoryFile f(" x \n");
  EXPECT_FALSE(survey_text_file(f).blank_only);
}

TEST(TextFile, Utf8IsRecognisedAndConvertedToWindowText) {
  TextSurvey s;
  const Lines plain = lines_of("Привет, мир\n", &s);  // this source file is UTF-8
  EXPECT_EQ(plain.text, std::vector<std::string>{"Привет, мир"_1251});

  // The three bytes of the byte order mark must not reach the first line. The rest is plain ASCII,
  // so the mark alone tells that this is a UTF-8 file.
  const Lines bom = lines_of("\xEF\xBB\xBFhello\n", &s);
  EXPECT_TRUE(s.utf8_file);
  EXPECT_EQ(bom.text, std::vector<std::string>{"hello"});

  const std::string cp1251 = "Привет, мир"_1251 + "\n";
  const Lines window = lines_of(cp1251, &s);
  EXPECT_EQ(s.single_byte, CodePage::kCp1251);
  EXPECT_EQ(window.text, std::vector<std::string>{"Привет, мир"_1251});
}

// Each line's encoding is decided on its own: a file edited in several
// editors stores every line right, whichever encoding is in the majority; a
// line that fits no encoding (broken UTF-8) is reported, never stored as
// garbage.
TEST(TextFile, EncodingIsDecidedLineByLineAndABadLineIsReported) {
  using namespace std::string_literals;
  const std::string utf8_line = "Мой стол стоит у окна";
  const std::string cp1251_line = "Кошка спит на тёплой печке"_1251;
  const std::string cp866_line = text::cp1251_to_cp866("Собака лает на почтальона"_1251);
  const auto cp866 = [](const char* utf8) { return text::cp1251_to_cp866(text::utf8_to_cp1251(utf8)); };
  // The bytes F0, F1 and FC stand for Ё, ё and № in CP866, as the expected line "Ёжик и ёлка, № 5"
  // shows.
  const std::string cp866_yo = "\xF0"s + cp866("жик и ") + "\xF1" + cp866("лка, ") + "\xFC 5";
  // The pair D0 85 is well-formed UTF-8, but the CP1251 letters before it are not, so that whole
  // line is read as CP1251. A line of emoji alone is no fault: it is delivered as an empty string
  // and undecodable stays 0.
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
    long undecodable;
  } cases[] = {
      {"UTF-8 then CP1251", utf8_line + "\n" + cp1251_line + "\n", {"Мой стол стоит у окна"_1251, cp1251_line}, 0},
      {"CP1251 lines outnumber the UTF-8 one",
       cp1251_line + "\n" + utf8_line + "\r\n" + cp1251_line + "\n" + cp1251_line,
       {cp1251_line, "Мой стол стоит у окна"_1251, cp1251_line, cp1251_line}, 0},
      {"CP866 alone", cp866_line + "\n" + cp866_yo + "\n",
       {"Собака лает на почтальона"_1251, "Ёжик и ёлка, № 5"_1251}, 0},
      {"CP866 beside UTF-8", utf8_line + "\n" + cp866_line, {"Мой стол стоит у окна"_1251, "Собака лает на почтальона"_1251}, 0},
      {"one stray byte in a UTF-8 line", "Первая строка\nВтор\xFFая строка\nТретья строка\n"s,
       {"Первая строка"_1251, "Третья строка"_1251}, 1},
      {"a cut sequence at the end of a line", "Хорошая строка\nобрыв \xD0\nещё одна\n"s,
       {"Хорошая строка"_1251, "ещё одна"_1251}, 1},
      {"CP1251 with a byte that starts a UTF-8 pair", "Привет"_1251 + "\xD0\x85"s + " мир\n"_1251 + "Пока"_1251,
       {"Привет"_1251 + "\xD0\x85"s + " мир"_1251, "Пока"_1251}, 0},
      {"a line that mixes UTF-8 and CP1251", "Привет"_1251 + " мир\n"s + "Пока"_1251, {"Пока"_1251}, 1},
      {"emoji and other scripts are left out", "Привет 😀 мир ☃ 中文\n😀😀😀\n"s, {"Привет  мир  "_1251, ""}, 0},
      {"shading fits no code page", "\xB1\xB2\xB3\n"s + cp1251_line, {cp1251_line}, 1},
      {"plain ASCII", "plain ascii\n"s, {"plain ascii"}, 0},
  };
  for (const auto& c : cases) {
    const Lines got = lines_of(c.bytes);
    EXPECT_EQ(got.text, c.lines) << c.what;
    EXPECT_EQ(got.undecodable, c.undecodable) << c.what;
  }
}

TEST(TextFile, AnEnormousLineIsSkippedWithoutHoldingIt) {
  // The limit is inclusive: kLongestLine bytes are delivered whole, and one byte more is a fault.
  const std::string longest(kLongestLine, 'A');
  const std::string enormous(3 * 1024 * 1024, 'B');  // several read chunks, no line end
  // "middle" shows that reading picks up again after a skipped line. The last line is ended only
  // by the end of the file and must still be reported, which makes two faults with the line of
  // C's.
  const Lines got = lines_of("first line\n" + longest + "\n" + std::string(kLongestLine + 1, 'C') + "\n" +
                             "middle\r\n" + enormous);
  EXPECT_EQ(got.text, (std::vector<std::string>{"first line", longest, "middle"}));
  EXPECT_EQ(got.too_long, 2);
}

}  // namespace
}  // namespace vorna::exchange
