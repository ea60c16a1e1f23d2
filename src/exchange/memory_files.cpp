/*
 * Keeps a set of named byte strings and serves them as table files. The map and each open
 * MemoryFile share ownership of a string, so a write through one handle is seen by the others
 * opened on the same entry, and a handle outlives the removal of its name. Paths are cut to their
 * last component before each lookup, so two folders holding the same file name lead to one entry.
 */
#include "exchange/memory_files.h"

#include <algorithm>
#include <cstring>

namespace vorna::exchange {
namespace {

class MemoryFile final : public table::File {
 public:
  explicit MemoryFile(std::shared_ptr<std::string> bytes) : bytes_(std::move(bytes)) {}
  std::size_t read_at(std::uint64_t offset, void* buf, std::size_t n) override {
    if (offset >= bytes_->size()) return 0;
    const std::size_t got = std::min<std::size_t>(n, bytes_->size() - static_cast<std::size_t>(offset));
    std::memcpy(buf, bytes_->data() + offset, got);
    return got;
  }
  void write_at(std::uint64_t offset, const void* buf, std::size_t n) override {
    // A write past the end grows the file and fills the gap with zeros: 4 bytes written at offset
    // 10 of a 6-byte file make it 14 long, with bytes 6 to 9 zero.
    if (bytes_->size() < offset + n) bytes_->resize(static_cast<std::size_t>(offset + n), '\0');
    std::memcpy(bytes_->data() + offset, buf, n);
  }
  std::uint64_t size() override { return bytes_->size(); }
  void truncate(std::uint64_t size) override { bytes_->resize(static_cast<std::size_t>(size), '\0'); }
  bool lock(std::uint64_t, std::uint64_t, table::LockKind, bool) override { return true; }
  void unlock(std::uint64_t, std::uint64_t) override {}

 private:
  std::shared_ptr<std::string> bytes_;
};

std::string key(const std::filesystem::path& path) { return path.filename().string(); }

}  // namespace

void MemoryFiles::add(const std::string& name, std::string bytes) {
  // Replaces the entry's string; handles opened earlier keep the old one.
  files_[name] = std::make_shared<std::string>(std::move(bytes));
}

std::unique_ptr<table::File> MemoryFiles::open(const std::filesystem::path& path, table::OpenMode mode) {
  auto at = files_.find(key(path));
  if (mode == table::OpenMode::kCreate) {
    if (at == files_.end()) at = files_.emplace(key(path), std::make_shared<std::string>()).first;
    // Cleared in place, so handles already open on this entry see it emptied too.
    at->second->clear();
  } else if (at == files_.end()) {
    throw table::IoError(path.string(), "в архиве нет такого файла");
  }
  return std::make_unique<MemoryFile>(at->second);
}

bool MemoryFiles::exists(const std::filesystem::path& path) { return files_.count(key(path)) != 0; }

bool MemoryFiles::remove(const std::filesystem::path& path) { return files_.erase(key(path)) != 0; }

void MemoryFiles::copy(const std::filesystem::path& from, const std::filesystem::path& to) {
  const auto at = files_.find(key(from));
  if (at == files_.end()) throw table::IoError(from.string(), "в архиве нет такого файла");
  // Copies the bytes themselves, so later writes to either file leave the other as it was.
  files_[key(to)] = std::make_shared<std::string>(*at->second);
}

}  // namespace vorna::exchange
