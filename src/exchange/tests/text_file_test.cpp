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
  std::size_t read_at(std::uint64_t offset, void* buf, std::size_t n) override {
    if (offset >= bytes_.size()) return 0;
    n = std::min<std::size_t>(n, bytes_.size() - offset);
    std::memcpy(buf, bytes_.data() + offset, n);
    return n;
  }
  void write_at(std::uint64_t, const void*, std::size_t) override { throw table::IoError("memory", "read only"); }
  std::uint64_t size() override { return bytes_.size(); }
  void truncate(std::uint64_t) override {}
  bool lock(std::uint64_t, std::uint64_t, table::LockKind, bool) override { return true; }
  void unlock(std::uint64_t, std::uint64_t) override {}

 private:
  std::string bytes_;
};

struct Lines {
  std::vector<std::string> text;
  long too_long = 0;
  long undecodable = 0;
};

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
    if (!c.binary) {
      EXPECT_EQ(lines_of(c.bytes).text, c.lines) << c.what;
    }
  }
  MemoryFile f("ab\x02"s);
  EXPECT_NE(survey_text_file(f).binary_fault->find("0x02"), std::string::npos) << "the fault names the byte";
}

TEST(TextFile, EmptyAndBlankFilesAreBlankOnly) {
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
  EXPECT_TRUE(s.utf8);
  EXPECT_EQ(plain.text, std::vector<std::string>{"Привет, мир"_1251});

  const Lines bom = lines_of("\xEF\xBB\xBFhello\n", &s);
  EXPECT_TRUE(s.utf8);
  EXPECT_EQ(bom.text, std::vector<std::string>{"hello"});

  const std::string cp1251 = "Привет, мир"_1251 + "\n";
  const Lines window = lines_of(cp1251, &s);
  EXPECT_FALSE(s.utf8);
  EXPECT_EQ(window.text, std::vector<std::string>{"Привет, мир"_1251});

  lines_of("plain ascii\n", &s);
  EXPECT_FALSE(s.utf8) << "ASCII reads the same either way";
}

// The encoding is decided on the whole file: one bad byte sequence in a UTF-8
// file spoils its line only, never turns the file into CP1251 (which would
// store every line garbled); and CP1251 text stays CP1251.
TEST(TextFile, EncodingIsDecidedOnTheWholeFileAndABadLineIsReported) {
  using namespace std::string_literals;
  const struct {
    const char* what;
    std::string bytes;
    bool utf8;
    std::vector<std::string> lines;
    long undecodable;
  } cases[] = {
      {"one stray byte in a UTF-8 file", "Первая строка\nВтор\xFFая строка\nТретья строка\n"s, true,
       {"Первая строка"_1251, "Третья строка"_1251}, 1},
      {"a cut sequence at the end of a line", "Хорошая строка\nобрыв \xD0\nещё одна\n"s, true,
       {"Хорошая строка"_1251, "ещё одна"_1251}, 1},
      {"a CP1251 line inside UTF-8", "Строка в UTF-8, длинная\n"s + "строка в CP1251"_1251 + "\n", true,
       {"Строка в UTF-8, длинная"_1251}, 1},
      {"CP1251 with a byte that starts a UTF-8 pair", "Привет"_1251 + "\xD0\x85 мир\n"s + "Пока"_1251, false,
       {"Привет"_1251 + "\xD0\x85 мир"s, "Пока"_1251}, 0},
      {"emoji and other scripts are left out", "Привет 😀 мир ☃ 中文\n😀😀😀\n"s, true,
       {"Привет  мир  "_1251, ""}, 0},
  };
  for (const auto& c : cases) {
    TextSurvey s;
    const Lines got = lines_of(c.bytes, &s);
    EXPECT_EQ(s.utf8, c.utf8) << c.what;
    EXPECT_EQ(got.text, c.lines) << c.what;
    EXPECT_EQ(got.undecodable, c.undecodable) << c.what;
  }
}

TEST(TextFile, AnEnormousLineIsSkippedWithoutHoldingIt) {
  const std::string longest(kLongestLine, 'A');
  const std::string enormous(3 * 1024 * 1024, 'B');  // several read chunks, no line end
  const Lines got = lines_of("first line\n" + longest + "\n" + std::string(kLongestLine + 1, 'C') + "\n" +
                             "middle\r\n" + enormous);
  EXPECT_EQ(got.text, (std::vector<std::string>{"first line", longest, "middle"}));
  EXPECT_EQ(got.too_long, 2);
}

}  // namespace
}  // namespace vorna::exchange
