#include "base/sentence_twins.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/context.h"
#include "base/sentence_store.h"
#include "scramble/scrambler.h"
#include "table/keep_selection.h"
#include "text/codepage.h"
#include "text/window_text.h"

namespace vorna {
namespace {

// Records read from NSENT at a time while catching up.
constexpr std::uint32_t kRecordsPerRead = 4096;

std::string folded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    if (ch == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += ch;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

std::string twin_key(std::string_view window_text) {
  std::string key = folded(text::typed_phrase(window_text));
  if (text::ends_with(key, ".") && !text::ends_with(key, "...")) {
    key.pop_back();
    while (!key.empty() && key.back() == ' ') key.pop_back();
  }
  return key;
}

std::string twin_key_of_stored(std::string_view cp866_text) { return twin_key(text::cp866_to_cp1251(cp866_text)); }

bool SentenceTwins::holds(Context& c, const std::string& key) {
  catch_up(c);
  return count_of_key_.count(key) != 0;
}

void SentenceTwins::stored(Context& c, long number, const std::string& key) {
  if (number != known_ + 1) {
    // Other copies appended in between: read theirs and this one from the files.
    catch_up(c);
    return;
  }
  ++count_of_key_[key];
  known_ = number;
}

void SentenceTwins::forgotten(long number, const std::string& key) {
  if (number > known_) return;  // not read yet: its blank body will be passed over
  const auto it = count_of_key_.find(key);
  if (it == count_of_key_.end()) return;
  if (--it->second <= 0) count_of_key_.erase(it);
}

void SentenceTwins::catch_up(Context& c) {
  table::Workspace& ws = c.ws;
  table::KeepSelection keep(ws);
  ws.select("NSENT");
  const long count = static_cast<long>(ws.reccount());
  if (count <= known_ || c.st.IFSENT < 0) return;

  // Record known_ too, for where the first unread body starts.
  const std::uint32_t first = static_cast<std::uint32_t>(std::max(1L, known_));
  const std::size_t length = ws.record_length();
  const int npoz = ws.field_number("NPOZ");
  const std::size_t at = ws.field_offset(npoz);
  const std::size_t width = ws.fields()[static_cast<std::size_t>(npoz)].width;
  std::vector<std::uint8_t> records;
  std::vector<std::uint64_t> ends;
  std::vector<bool> flags;
  for (std::uint32_t from = first; from <= static_cast<std::uint32_t>(count); from += kRecordsPerRead) {
    const std::uint32_t n = std::min<std::uint32_t>(kRecordsPerRead, static_cast<std::uint32_t>(count) - from + 1);
    records.resize(static_cast<std::size_t>(n) * length);
    const std::uint32_t got = ws.read_records(from, n, records.data());
    for (std::uint32_t i = 0; i < got; ++i) {
      const char* r = reinterpret_cast<const char*>(records.data()) + static_cast<std::size_t>(i) * length;
      const table::Number end = table::stored_number(std::string_view(r + at, width));
      ends.push_back(static_cast<std::uint64_t>(std::max<table::Number>(0, end)));
      flags.push_back(r[0] == '*');
    }
    if (got < n) break;
  }
  if (ends.empty()) return;
  // ends[0] is record `first`: known_'s end, or the first new one when known_ is 0.
  const std::size_t skip = known_ == 0 ? 0 : 1;
  const std::uint64_t start = known_ == 0 ? 0 : ends[0];
  // A record another copy is appending this instant may not have its end
  // offset yet: the catching up stops before it and takes it next time.
  std::size_t usable = skip;
  for (std::uint64_t previous = start; usable < ends.size() && ends[usable] >= previous; ++usable)
    previous = ends[usable];
  if (usable == skip) return;

  std::string bytes;
  try {
    auto sent = c.env.open(ws.path_of("SENT"), table::OpenMode::kReadOnly);
    const std::uint64_t last = std::min<std::uint64_t>(ends[usable - 1], sent->size());
    if (last > start) {
      bytes.resize(static_cast<std::size_t>(last - start));
      bytes.resize(sent->read_at(start, bytes.data(), bytes.size()));
    }
  } catch (const table::IoError&) {
    // SENT unreadable here: the bodies read as empty, as every read of them would.
  }
  std::uint64_t from = start;
  for (std::size_t i = skip; i < usable; ++i) {
    const std::uint64_t end = ends[i];
    std::string_view body;
    if (from - start < bytes.size())
      body = std::string_view(bytes).substr(static_cast<std::size_t>(from - start),
                                            static_cast<std::size_t>(end - from));
    body = body.substr(0, body.find('\0'));  // as every read of a body stops there
    from = end;
    if (forgotten_body(flags[i], body)) continue;
    std::string key = flags[i] ? twin_key(scramble::KODER(body, scramble::Direction::DEKOD)) : twin_key_of_stored(body);
    if (!key.empty()) ++count_of_key_[std::move(key)];
  }
  known_ = static_cast<long>(first) + static_cast<long>(usable) - 1;
}

}  // namespace vorna
