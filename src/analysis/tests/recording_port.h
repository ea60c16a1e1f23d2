// A user-interface port for the analysis tests and benchmark: records every
// box it is shown (CP1251, as the core hands it over) and answers questions
// from a queue the caller fills, "yes" once the queue is empty.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "ui/port.h"

namespace vorna::testing {

class RecordingPort : public ui::Port {
 public:
  std::vector<std::string> infos;
  std::vector<std::string> questions;
  std::deque<bool> answers;

  void info(std::string_view text) override { infos.emplace_back(text); }
  void info_titled(std::string_view text, std::string_view) override { infos.emplace_back(text); }
  void plain(std::string_view text) override { infos.emplace_back(text); }
  bool yes_no(std::string_view question) override {
    questions.emplace_back(question);
    if (answers.empty()) return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void append_transcript(std::string_view) override {}
  void scroll_to_end() override {}
  void focus_transcript() override {}
  void focus_input() override {}
  void set_status(std::string_view) override {}
  void cursor_wait() override {}
  void cursor_arrow() override {}
  void progress(long, long) override {}
};

}  // namespace vorna::testing
