// An Env whose files live in memory, so the fuzz targets run without disk
// I/O. Every lock is granted; there is no second copy here.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "table/env.h"

namespace vorna::fuzzing {

// Maps each path, compared as an exact string, to a shared byte buffer. Opening a path hands out a
// file object on that same buffer, so a write through one handle is seen by the others and by
// later opens. Creating, putting or copying onto a path installs a new buffer instead, and handles
// opened earlier keep the old one.
class MemoryEnv final : public table::Env {
 public:
  using Bytes = std::vector<unsigned char>;

  void put(const std::string& path, const unsigned char* data, std::size_t n) {
    files_[path] = std::make_shared<Bytes>(data, data + n);
  }

  std::unique_ptr<table::File> open(const std::filesystem::path& path, table::OpenMode mode) override {
    auto it = files_.find(path.string());
    if (mode == table::OpenMode::kCreate) {
      auto bytes = std::make_shared<Bytes>();
      files_[path.string()] = bytes;
      return std::make_unique<MemoryFile>(bytes);
    }
    if (it == files_.end()) throw table::IoError(path.string(), "cannot open: no such file");
    return std::make_unique<MemoryFile>(it->second);
  }
  bool exists(const std::filesystem::path& path) override { return files_.count(path.string()) != 0; }
  // Erasing drops only the map's reference; a file still open keeps its bytes until it is
  // destroyed.
  bool remove(const std::filesystem::path& path) override { return files_.erase(path.string()) != 0; }
  void copy(const std::filesystem::path& from, const std::filesystem::path& to) override {
    auto it = files_.find(from.string());
    if (it == files_.end()) throw table::IoError(from.string(), "cannot copy: no such file");
    // Copies the bytes, not the pointer, so later writes to one file leave the other alone.
    files_[to.string()] = std::make_shared<Bytes>(*it->second);
  }
  table::LocalTime now() override { return {}; }

 private:
  class MemoryFile final : public table::File {
   public:
    explicit MemoryFile(std::shared_ptr<Bytes> bytes) : b_(std::move(bytes)) {}
    std::size_t read_at(std::uint64_t offset, void* buf, std::size_t n) override {
      // This test also keeps the subtraction below from wrapping. Reading 8 bytes at offset 6 of a
      // 10-byte file returns 4.
      if (offset >= b_->size()) return 0;
      const std::size_t got = std::min<std::uint64_t>(n, b_->size() - offset);
      std::memcpy(buf, b_->data() + offset, got);
      return got;
    }
    void write_at(std::uint64_t offset, const void* buf, std::size_t n) override {
      // Damaged headers may ask for writes far out; keep memory bounded.
      if (offset + n > (std::uint64_t{64} << 20)) throw table::IoError("memory", "file too large");
      // Growing fills any gap with zeros: 4 bytes written at offset 20 of a 10-byte file make it
      // 24 long. The resize may move the buffer, so data() is taken after it.
      if (b_->size() < offset + n) b_->resize(offset + n);
      std::memcpy(b_->data() + offset, buf, n);
    }
    std::uint64_t size() override { return b_->size(); }
    void truncate(std::uint64_t size) override { b_->resize(size); }
    bool lock(std::uint64_t, std::uint64_t, table::LockKind, bool) override { return true; }
    void unlock(std::uint64_t, std::uint64_t) override {}

   private:
    std::shared_ptr<Bytes> b_;
  };

  std::map<std::string, std::shared_ptr<Bytes>> files_;
};

}  // namespace vorna::fuzzing
