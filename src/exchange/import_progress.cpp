/*
 * Ties a line count to one state of a source file. The constructor builds a key from the file's
 * path, size and modification time; record() stores that key followed by the count, and
 * lines_done() trusts the count only when the stored text begins with the same key. Any doubt
 * about the record reads as 0, a start from the first line.
 */
#include "exchange/import_progress.h"

#include <algorithm>
#include <charconv>

namespace vorna::exchange {

namespace {

std::string read_all(table::Env& env, const std::filesystem::path& p) {
  try {
    auto f = env.open(p, table::OpenMode::kReadOnly);
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(f->size(), 64 * 1024)), '\0');
    // Cuts the buffer to the bytes really read, so no zero padding reaches the parser.
    bytes.resize(f->read_at(0, bytes.data(), bytes.size()));
    return bytes;
  } catch (const table::IoError&) {
    return {};
  }
}

}  // namespace

ImportProgress::ImportProgress(table::Env& env, const std::filesystem::path& folder,
                               const std::filesystem::path& source)
    : env_(env), record_(folder / kImportProgressFile) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(source, ec);
  std::uint64_t size = 0;
  try {
    size = env.open(source, table::OpenMode::kReadOnly)->size();
  } catch (const table::IoError&) {
  }
  // The newline closing each field keeps size 12 from matching the start of 123, and leaves the
  // count right after the key.
  source_key_ = (ec ? source : absolute).string() + "\n" + std::to_string(size) + "\n" +
                std::to_string(env.modified_at(source)) + "\n";
}

long ImportProgress::lines_done() const {
  if (!env_.exists(record_)) return 0;
  const std::string text = read_all(env_, record_);
  if (text.compare(0, source_key_.size(), source_key_) != 0) return 0;
  long lines = 0;
  const char* first = text.data() + source_key_.size();
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, lines);
  // Text without digits, an overflowing number or a negative one counts as no record.
  if (error != std::errc() || end == first || lines < 0) return 0;
  return lines;
}

void ImportProgress::record(long lines) {
  const std::string text = source_key_ + std::to_string(lines) + "\n";
  std::filesystem::path temp = record_;
  temp += ".new";
  try {
    {
      auto f = env_.open(temp, table::OpenMode::kCreate);
      f->write_at(0, text.data(), text.size());
      f->sync();
    }
    env_.rename(temp, record_);
  } catch (const table::IoError&) {
    // Without it the import goes on; only the offer to go on later is lost.
    env_.remove(temp);
  }
}

void ImportProgress::finish() { env_.remove(record_); }

}  // namespace vorna::exchange
