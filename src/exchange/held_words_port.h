// The user-interface port of a text import in shared mode: every call lets
// go of the word-table holds the import keeps across lines before it reaches
// the front end, since a box waits for the user and a progress report may
// let the window handle its events, and other copies must not wait on that.
//
// Owns nothing: forwards to `inner` and lets go through `holds`, both of
// which must outlive it.
#pragma once

#include "table/workspace.h"
#include "ui/port.h"

namespace vorna::exchange {

class HeldWordsPort final : public ui::Port {
 public:
  HeldWordsPort(ui::Port& inner, table::Workspace::KeepHolds& holds) : inner_(inner), holds_(holds) {}

  void info(std::string_view text) override {
    holds_.let_go();
    inner_.info(text);
  }
  void info_titled(std::string_view text, std::string_view title) override {
    holds_.let_go();
    inner_.info_titled(text, title);
  }
  void plain(std::string_view text) override {
    holds_.let_go();
    inner_.plain(text);
  }
  bool yes_no(std::string_view question) override {
    holds_.let_go();
    return inner_.yes_no(question);
  }
  void append_transcript(std::string_view text) override {
    holds_.let_go();
    inner_.append_transcript(text);
  }
  void scroll_to_end() override {
    holds_.let_go();
    inner_.scroll_to_end();
  }
  void focus_transcript() override {
    holds_.let_go();
    inner_.focus_transcript();
  }
  void focus_input() override {
    holds_.let_go();
    inner_.focus_input();
  }
  void set_status(std::string_view text) override {
    holds_.let_go();
    inner_.set_status(text);
  }
  void cursor_wait() override {
    holds_.let_go();
    inner_.cursor_wait();
  }
  void cursor_arrow() override {
    holds_.let_go();
    inner_.cursor_arrow();
  }
  void progress(long done, long total) override {
    holds_.let_go();
    inner_.progress(done, total);
  }
  std::optional<std::filesystem::path> choose_file(const ui::FileRequest& request) override {
    holds_.let_go();
    return inner_.choose_file(request);
  }
  std::vector<std::filesystem::path> choose_files(const ui::FileRequest& request) override {
    holds_.let_go();
    return inner_.choose_files(request);
  }
  std::optional<std::vector<bool>> review_sentences(const ui::SentenceReview& review) override {
    holds_.let_go();
    return inner_.review_sentences(review);
  }
  bool progress_or_stop(long done, long total) override {
    holds_.let_go();
    return inner_.progress_or_stop(done, total);
  }

 private:
  ui::Port& inner_;
  table::Workspace::KeepHolds& holds_;
};

}  // namespace vorna::exchange
