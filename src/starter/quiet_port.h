// A user-interface port that shows nothing: for work without a person in
// front of it (building the starter content, measuring conversations).
// Questions are answered No, so a sharing conflict gives up instead of
// retrying for ever; the boxes that were shown are kept for whoever asks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/port.h"

namespace vorna {

class QuietPort final : public ui::Port {
 public:
  std::vector<std::string> boxes;  // texts of every box and question, CP1251

  void info(std::string_view text) override { boxes.emplace_back(text); }
  void info_titled(std::string_view text, std::string_view) override { boxes.emplace_back(text); }
  void plain(std::string_view text) override { boxes.emplace_back(text); }
  bool yes_no(std::string_view question) override {
    boxes.emplace_back(question);
    return false;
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

}  // namespace vorna
