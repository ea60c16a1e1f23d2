// A port that shows nothing, for work without a person in front of it:
// building the starter base, measuring conversations, benchmarks, the set-up
// of test fixtures. Boxes, the pane, the status line and progress go nowhere;
// every question gets the one answer chosen at construction. No is the
// default, so that a sharing conflict gives up instead of retrying for ever;
// work that must go through a question (an import asks before it starts)
// asks for kYes.
#pragma once

#include <string_view>

#include "ui/port.h"

namespace vorna::ui {

class QuietPort final : public Port {
 public:
  enum Answer { kNo, kYes };
  explicit QuietPort(Answer answer = kNo) : answer_(answer) {}

  void info(std::string_view) override {}
  void info_titled(std::string_view, std::string_view) override {}
  void plain(std::string_view) override {}
  bool yes_no(std::string_view) override { return answer_ == kYes; }
  void append_transcript(std::string_view) override {}
  void scroll_to_end() override {}
  void focus_transcript() override {}
  void focus_input() override {}
  void set_status(std::string_view) override {}
  void cursor_wait() override {}
  void cursor_arrow() override {}
  void progress(long, long) override {}

 private:
  Answer answer_;
};

}  // namespace vorna::ui
