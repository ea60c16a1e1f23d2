// An Env, and a File, that pass every call to another one. Envs that change
// one thing derive from them and override only that (the test Envs: a failing
// write, a held lock, a fixed clock; a scratch base's: no syncing), so a new
// operation reaches them without an edit.
#pragma once

#include <filesystem>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "table/env.h"

namespace vorna::table {

class FileWrapper : public File {
 public:
  explicit FileWrapper(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}

  std::size_t read_at(std::uint64_t offset, void* buf, std::size_t n) override {
    return inner_->read_at(offset, buf, n);
  }
  void write_at(std::uint64_t offset, const void* buf, std::size_t n) override { inner_->write_at(offset, buf, n); }
  std::uint64_t size() override { return inner_->size(); }
  FileStamp stamp() override { return inner_->stamp(); }
  void truncate(std::uint64_t size) override { inner_->truncate(size); }
  bool lock(std::uint64_t start, std::uint64_t len, LockKind kind, bool wait) override {
    return inner_->lock(start, len, kind, wait);
  }
  void unlock(std::uint64_t start, std::uint64_t len) override { inner_->unlock(start, len); }
  void sync() override { inner_->sync(); }
  bool lock_whole_file(LockKind kind) override { return inner_->lock_whole_file(kind); }

 private:
  std::unique_ptr<File> inner_;
};

class EnvWrapper : public Env {
 public:
  // `base` must outlive this object.
  explicit EnvWrapper(Env& base) : base_(base) {}

  Env& base() { return base_; }

  std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode) override {
    return base_.open(path, mode);
  }
  bool exists(const std::filesystem::path& path) override { return base_.exists(path); }
  FileKind kind_of(const std::filesystem::path& path) override { return base_.kind_of(path); }
  std::int64_t modified_at(const std::filesystem::path& path) override { return base_.modified_at(path); }
  bool remove(const std::filesystem::path& path) override { return base_.remove(path); }
  void copy(const std::filesystem::path& from, const std::filesystem::path& to) override { base_.copy(from, to); }
  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    base_.rename(from, to);
  }
  void create_folder(const std::filesystem::path& path) override { base_.create_folder(path); }
  std::vector<std::filesystem::path> list_folder(const std::filesystem::path& path) override {
    return base_.list_folder(path);
  }
  void remove_folder(const std::filesystem::path& path) override { base_.remove_folder(path); }
  void sync_folder(const std::filesystem::path& path) override { base_.sync_folder(path); }
  LocalTime now() override { return base_.now(); }
  void pause(int milliseconds) override { base_.pause(milliseconds); }

 private:
  Env& base_;
};

}  // namespace vorna::table
