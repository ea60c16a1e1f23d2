// The real file system with the clock of a person typing: a fixed day, a
// set time of day to start from, and a few seconds more at every reading.
// The time of day is the program's only source of chance, so a run that
// starts at the same time makes the same draws every time, while the clock
// still moves between readings as it does in a conversation.
#pragma once

#include <cmath>
#include <filesystem>
#include <memory>

#include "table/env.h"
#include "table/posix_env.h"

namespace vorna::table::testing {

class TypingClockEnv final : public Env {
 public:
  // `day`'s date is kept; the time of day starts at `start_seconds` after
  // midnight and moves on by `step_seconds` at every reading.
  TypingClockEnv(const LocalTime& day, double start_seconds, double step_seconds)
      : day_(day), seconds_(start_seconds), step_(step_seconds) {}

  std::unique_ptr<File> open(const std::filesystem::path& path, OpenMode mode) override {
    return files_.open(path, mode);
  }
  bool exists(const std::filesystem::path& path) override { return files_.exists(path); }
  bool remove(const std::filesystem::path& path) override { return files_.remove(path); }
  void copy(const std::filesystem::path& from, const std::filesystem::path& to) override { files_.copy(from, to); }
  LocalTime now() override {
    LocalTime t = day_;
    const long whole = static_cast<long>(seconds_) % 86400;
    t.hour = static_cast<int>(whole / 3600);
    t.minute = static_cast<int>(whole / 60 % 60);
    t.second = static_cast<int>(whole % 60);
    t.hundredths = static_cast<int>((seconds_ - std::floor(seconds_)) * 100);
    seconds_ += step_;
    return t;
  }

 private:
  PosixEnv files_;
  LocalTime day_;
  double seconds_, step_;
};

}  // namespace vorna::table::testing
