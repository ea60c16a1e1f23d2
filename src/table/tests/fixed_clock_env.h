// The real file system with a clock that stands still where the test puts
// it. The time of day is the program's only source of chance (greetings,
// the random exclusion, the farewell), so a test that wants one answer
// fixes it.
#pragma once

#include <filesystem>
#include <memory>

#include "table/env.h"
#include "table/posix_env.h"

namespace vorna::table::testing {

class FixedClockEnv final : public Env {
 public:
  LocalTime time;  // what now() answers

  FixedClockEnv() = default;
  explicit FixedClockEnv(const LocalTime& t) : time(t) {}

  // Sets the time of day in whole seconds; the date stays.
  void set_seconds_since_midnight(long seconds) {
    time.hour = static_cast<int>(seconds / 3600);
    time.minute = static_cast<int>(seconds / 60 % 60);
    time.second = static_cast<int>(seconds % 60);
    time.hundredths = 0;
  }

  std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode) override {
    return files_.open(path, mode);
  }
  bool exists(const std::filesystem::path& path) override { return files_.exists(path); }
  bool remove(const std::filesystem::path& path) override { return files_.remove(path); }
  void copy(const std::filesystem::path& from, const std::filesystem::path& to) override { files_.copy(from, to); }
  LocalTime now() override { return time; }

 private:
  PosixEnv files_;
};

}  // namespace vorna::table::testing
