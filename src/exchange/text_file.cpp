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

std::string byte_fault(const std::string& what, unsigned char b, std::uint64_t offset) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", b);
  return what + " " + hex + " по смещению "_1251 + std::to_string(offset);
}

// Counts the well-formed UTF-8 characters beyond ASCII and the malformed
// sequences, one byte at a time; after a fault it starts afresh at the next
// byte, so one stray byte costs one fault.
class Utf8Tally {
 public:
  void feed(unsigned char b) {
    if (pending_ > 0) {
      if ((b & 0xC0) == 0x80) {
        if (--pending_ == 0) ++chars_;
        return;
      }
      pending_ = 0;
      ++faults_;
    }
    if (b < 0x80) return;
    if (b >= 0xC2 && b <= 0xDF) pending_ = 1;
    else if (b >= 0xE0 && b <= 0xEF) pending_ = 2;
    else if (b >= 0xF0 && b <= 0xF4) pending_ = 3;
    else ++faults_;
  }
  long chars() const { return chars_; }
  long faults() const { return faults_ + (pending_ > 0 ? 1 : 0); }

 private:
  long chars_ = 0, faults_ = 0;
  int pending_ = 0;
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
  Utf8Tally utf8;
  std::vector<unsigned char> buf(kChunk);
  for (std::uint64_t at = start; at < size && !s.binary_fault;) {
    const std::size_t got = file.read_at(at, buf.data(), static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - at)));
    if (got == 0) break;  // the file shrank under us: read what is there
    for (std::size_t i = 0; i < got; ++i) {
      const unsigned char b = buf[i];
      const std::uint64_t offset = at + i;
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
        break;
      }
      utf8.feed(b);
      if (is_line_end(b)) {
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
  s.utf8_chars = utf8.chars();
  s.utf8_faults = utf8.faults();
  s.utf8 = bom || s.utf8_chars > s.utf8_faults;
  return s;
}

void for_each_line(table::File& file, const TextSurvey& survey,
                   const std::function<void(std::string_view text, LineFault fault)>& line) {
  // A UTF-8 character takes up to 4 bytes for one window character.
  const std::size_t limit = survey.utf8 ? kLongestLine * 4 : kLongestLine;
  std::string current;
  current.reserve(256);
  bool too_long = false;
  bool in_line = false;
  auto emit = [&] {
    if (!in_line) return;
    if (too_long) {
      line({}, LineFault::kTooLong);
    } else if (survey.utf8 && !text::is_utf8(current)) {
      line({}, LineFault::kUndecodable);
    } else if (survey.utf8) {
      const std::string converted = text::utf8_to_cp1251_holdable(current);
      if (converted.size() > kLongestLine) line({}, LineFault::kTooLong);
      else line(converted, LineFault::kNone);
    } else {
      line(current, LineFault::kNone);
    }
    current.clear();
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
      if (current.size() >= limit) {
        too_long = true;
        current.clear();
        continue;
      }
      current.push_back(b);
    }
    at += got;
  }
  emit();  // a last line without a line end is a line like any other
}

}  // namespace vorna::exchange
