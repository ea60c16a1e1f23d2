// The scripted front end: a Port and FrontEnd without a screen, for tests.
//
// Records everything the core shows (transcript, boxes, status, cursor,
// focus, progress) as CP1251 bytes, answers yes/no questions from a queue
// (then `default_answer`, No unless set), and lets a test play the user: type a phrase
// and press Enter, let the timer tick, pick a menu item, close the window.
// `during_modal`, when set, runs inside every modal box, as the window's timer
// would while a box is open.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/front_end.h"

namespace vorna::ui {

class ScriptedInputBox final : public InputBox {
 public:
  std::string text() const override { return text_; }
  void clear() override { text_.clear(); }
  void set(std::string_view text) { text_ = text; }

 private:
  std::string text_;
};

class ScriptedFrontEnd final : public FrontEnd, public Port {
 public:
  enum class BoxKind { kInfo, kPlain, kQuestion };
  struct Box {
    BoxKind kind;
    std::string text;   // CP1251
    std::string title;  // CP1251: "" for info and plain boxes, "ДА-НЕТ" for questions
    bool answer = false;  // questions only
  };
  // One gesture of a scripted run.
  struct Step {
    enum class Kind { kType, kTick, kMenu, kClose } kind;
    std::string text;  // kType: the phrase (CP1251)
    MenuCommand command = MenuCommand::kPurpose;
  };

  // --- what the test sets ---
  std::deque<bool> answers;            // next yes/no answers
  bool default_answer = false;         // once `answers` runs out
  std::function<void()> during_modal;  // runs inside every box
  std::vector<Step> script;            // played by run()

  // --- what the core did ---
  std::string transcript;  // the pane, CP1251 with CR LF
  std::vector<Box> boxes;
  std::string status;
  std::vector<std::string> status_history;
  bool wait_cursor = false;
  int wait_cursors = 0, arrow_cursors = 0;  // how often each cursor was set
  int scrolls = 0;
  enum class Focus { kNone, kInput, kTranscript } focus = Focus::kNone;
  std::vector<std::pair<long, long>> progress_calls;
  std::vector<std::string> fatal_reports;  // UTF-8
  ScriptedInputBox input;

  // Plays the user: Enter with `phrase` in the input box.
  void type(ConversationEvents& events, std::string_view phrase);
  // Boxes of one kind, in order.
  std::vector<Box> boxes_of(BoxKind kind) const;
  // The texts of the questions asked, and of the information boxes shown
  // (titled or not), in order.
  std::vector<std::string> questions() const;
  std::vector<std::string> infos() const;

  // Port
  void info(std::string_view text) override;
  void info_titled(std::string_view text, std::string_view title) override;
  void plain(std::string_view text) override;
  bool yes_no(std::string_view question) override;
  void append_transcript(std::string_view text) override { transcript += text; }
  void scroll_to_end() override { ++scrolls; }
  void focus_transcript() override { focus = Focus::kTranscript; }
  void focus_input() override { focus = Focus::kInput; }
  void set_status(std::string_view text) override;
  void cursor_wait() override {
    wait_cursor = true;
    ++wait_cursors;
  }
  void cursor_arrow() override {
    wait_cursor = false;
    ++arrow_cursors;
  }
  void progress(long done, long total) override { progress_calls.emplace_back(done, total); }

  // FrontEnd: the pane starts with `initial_transcript`; the script is played
  // in order while the program goes on; when it runs out, the window is
  // closed (close()) unless the program has ended already.
  Port& port() override { return *this; }
  void run(ConversationEvents& events, std::string_view initial_transcript) override;
  void report_fatal(std::string_view message_utf8) override { fatal_reports.emplace_back(message_utf8); }

 private:
  void modal();
  std::vector<std::string> texts_of(BoxKind kind) const;
};

}  // namespace vorna::ui
