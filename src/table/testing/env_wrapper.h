// An Env that passes every call to another one. Test Envs derive from it and
// override only what they change (a failing write, a held lock, a fixed
// clock), so a new Env operation reaches them without an edit.
#pragma once

#include <filesystem>
#include <memory>

#include "table/env.h"

namespace vorna::table {

class EnvWrapper : public Env {
 public:
  // `base` must outlive this object.
  explicit EnvWrapper(Env& base) : base_(base) {}

  Env& base() { return base_; }

  std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode) override {
    return base_.open(path, mode);
  }
  bool exists(const std::filesystem::path& path) override { return base_.exists(path); }
  bool remove(const std::filesystem::path& path) override { return base_.remove(path); }
  void copy(const std::filesystem::path& from, const std::filesystem::path& to) override { base_.copy(from, to); }
  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    base_.rename(from, to);
  }
  LocalTime now() override { return base_.now(); }
  void pause(int milliseconds) override { base_.pause(milliseconds); }

 private:
  Env& base_;
};

}  // namespace vorna::table
