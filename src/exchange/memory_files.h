// Files held in memory, seen through the table layer's OS seam: the members of
// an archive are read as tables and raw files without ever being written to
// disk. Names are matched by their last component, so any folder works.
//
// Writes change only the copy in memory; locks are always granted (no other
// copy can see these files); the clock is the one of the Env given.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "table/env.h"

namespace vorna::exchange {

class MemoryFiles final : public table::Env {
 public:
  explicit MemoryFiles(table::Env& clock) : clock_(clock) {}
  void add(const std::string& name, std::string bytes);

  std::unique_ptr<table::File> open(const std::filesystem::path& path, table::OpenMode mode) override;
  bool exists(const std::filesystem::path& path) override;
  bool remove(const std::filesystem::path& path) override;
  void copy(const std::filesystem::path& from, const std::filesystem::path& to) override;
  table::LocalTime now() override { return clock_.now(); }

 private:
  table::Env& clock_;
  std::map<std::string, std::shared_ptr<std::string>> files_;
};

}  // namespace vorna::exchange
