/*
 * Reads a phrase file in two passes over the same bytes. The survey finds where the text starts
 * and ends, counts its lines, looks for bytes no text holds and picks one single-byte code page
 * for the whole file. for_each_line then needs that survey: it reads only between the surveyed
 * bounds, decodes each line with the chosen page and hands it to the callback. Both passes keep
 * their line state across chunks, so a line may straddle two reads.
 */
#include "exchange/text_file.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "text/codepage.h"

namespace vorna::exchange {
namespace {

using text::operator""_1251;

constexpr std::size_t kChunk = 64 * 1024;
constexpr unsigned char kBom[] = {0xEF, 0xBB, 0xBF};

bool is_terminator(unsigned char b) { return b == 0x00 || b == 0x1A; }
bool is_line_end(unsigned char b) { return b == '\r' || b == '\n'; }
bool is_blank(unsigned char b) { return b == ' ' || b == '\t' || b == '\v' || b == '\f'; }
bool is_control(unsigned char b) { return b < 0x20 && !is_blank(b) && !is_line_end(b) && !is_terminator(b); }

// The offset counts from the start of the file, a byte order mark included.
std::string byte_fault(const std::string& what, unsigned char b, std::uint64_t offset) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", b);
  return what + " " + hex + " по смещению "_1251 + std::to_string(offset);
}

// Tallies, line by line, the lines that read as Russian in one single-byte
// code page only, to choose the file's code page.
class PageTally {
 public:
  void feed(unsigned char b) {
    if (is_line_end(b)) {
      end_line();
      return;
    }
    line_.feed(b);
  }
  // Only a line that fits exactly one of the two pages votes; ASCII, UTF-8 and ambiguous lines say
  // nothing about the page.
  void end_line() {
    line_.finish();
    if (!line_.ascii() && !line_.utf8()) {
      const bool r1251 = line_.russian(CodePage::kCp1251), r866 = line_.russian(CodePage::kCp866);
      if (r1251 && !r866) ++only_1251_;
      if (r866 && !r1251) ++only_866_;
    }
    line_.reset();
  }
  CodePage page() const { return single_byte_page(only_1251_, only_866_); }

 private:
  LineEncoding line_;
  long only_1251_ = 0, only_866_ = 0;
};

bool starts_with_bom(table::File& file) {
  unsigned char head[3] = {};
  return file.read_at(0, head, 3) == 3 && head[0] == kBom[0] && head[1] == kBom[1] && head[2] == kBom[2];
}

}  // namespace

TextSurvey survey_text_file(table::File& file) {
  TextSurvey s;
  const std::uint64_t size = file.size();
  const bool bom = starts_with_bom(file);
  std::uint64_t start = bom ? 3 : 0;
  std::optional<std::uint64_t> terminator_at;
  unsigned char terminator = 0;
  bool in_line = false;
  PageTally pages;
  std::vector<unsigned char> buf(kChunk);
  for (std::uint64_t at = start; at < size && !s.binary_fault;) {
    const std::size_t got = file.read_at(at, buf.data(), static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - at)));
    if (got == 0) break;  // the file shrank under us: read what is there
    for (std::size_t i = 0; i < got; ++i) {
      const unsigned char b = buf[i];
      const std::uint64_t offset = at + i;
      // After the first terminator only more terminators may follow. "AB", 0x00, 0x00 ends the
      // text at offset 2; "AB", 0x00, "C" is binary, and the fault names the zero at offset 2, not
      // the "C".
      if (terminator_at) {
        if (!is_terminator(b)) {
          s.binary_fault = byte_fault("байт"_1251, terminator, *terminator_at);
          break;
        }
        continue;
      }
      if (is_terminator(b)) {
        terminator_at = offset;
        terminator = b;
        continue;
      }
      if (is_control(b)) {
        s.binary_fault = byte_fault("управляющий байт"_1251, b, offset);
        // Leaves the inner loop only; the outer one stops because binary_fault is now set.
        break;
      }
      pages.feed(b);
      if (is_line_end(b)) {
        // The LF of a CR LF finds in_line already false, so the pair counts one line and empty
        // lines count none.
        if (in_line) ++s.lines;
        in_line = false;
      } else {
        in_line = true;
        if (!is_blank(b)) s.blank_only = false;
      }
    }
    at += got;
  }
  if (in_line) ++s.lines;
  s.text_start = start;
  s.text_end = terminator_at.value_or(size);
  // The last line may have no line end; without this call its vote would be lost before page() is
  // asked.
  pages.end_line();
  s.utf8_file = bom;
  s.single_byte = pages.page();
  return s;
}

void for_each_line(table::File& file, const TextSurvey& survey,
                   const std::function<void(std::string_view text, LineFault fault)>& line) {
  // Up to 4 bytes of a UTF-8 line make one window character: the line is
  // held that long before it is judged too long.
  const std::size_t limit = kLongestLine * 4;
  std::string current;
  current.reserve(256);
  LineEncoding kind;
  bool too_long = false;
  bool in_line = false;
  // Ends the current line and resets all its state for the next. The view given to the callback is
  // valid only during the call, so a callback that keeps the text must copy it.
  auto emit = [&] {
    if (!in_line) return;
    kind.finish();
    if (too_long) {
      line({}, LineFault::kTooLong);
    } else if (const auto text = decode_line(current, kind, survey.utf8_file, survey.single_byte); !text) {
      // The byte limit let this line through, but it is still too long once decoded: 1500 ASCII
      // letters stay under 4000 bytes yet exceed 1000 characters.
      line({}, LineFault::kUndecodable);
    } else if (text->size() > kLongestLine) {
      line({}, LineFault::kTooLong);
    } else {
      line(*text, LineFault::kNone);
    }
    current.clear();
    kind.reset();
    too_long = false;
    in_line = false;
  };
  std::vector<char> buf(kChunk);
  for (std::uint64_t at = survey.text_start; at < survey.text_end;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, survey.text_end - at));
    const std::size_t got = file.read_at(at, buf.data(), want);
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) {
      const char b = buf[i];
      if (b == '\r' || b == '\n') {
        emit();
        continue;
      }
      in_line = true;
      if (too_long) continue;
      // The 4001st byte marks the line too long and drops what was held; the rest is skipped up to
      // the next line end, so memory stays bounded.
      if (current.size() >= limit) {
        too_long = true;
        current.clear();
        continue;
      }
      current.push_back(b);
      kind.feed(static_cast<unsigned char>(b));
    }
    at += got;
  }
  emit();  // a last line without a line end is a line like any other
}

}  // namespace vorna::exchange
