// One conversation on one base folder: owns the workspace and the program
// state for the whole run and answers the front end's events with the
// routines of the conversation window (start-up, turn, timer, menu, goodbye).
//
// Promises: an event that arrives while another is still running (a timer
// tick while a box of the turn is open) does nothing; after the goodbye
// finished() is true and further events do nothing. After an import has run
// to its end the run starts again on the grown base, as a fresh start of the
// program would (new program state, the base reopened, the welcome text and
// opening answer appended to the pane after a line that says so); after an
// export the conversation simply goes on. Table-layer failures propagate as table::TableError, to be
// reported once at the top of the program.
#pragma once

#include <filesystem>
#include <string>

#include "app/exchange_commands.h"
#include "app/personal_lines.h"
#include "app/welcome_texts.h"
#include "base/context.h"
#include "base/program_state.h"
#include "table/workspace.h"
#include "ui/front_end.h"

namespace vorna::app {

struct ConversationOptions {
  PersonalLines lines;
  ExchangeCommands exchange;
};

class Conversation final : public ui::ConversationEvents {
 public:
  // REQUIRES: `env` and `ui` outlive the conversation; `folder` holds a base.
  Conversation(table::Env& env, const std::filesystem::path& folder, ui::Port& ui,
               ConversationOptions options = {});
  Conversation(const Conversation&) = delete;
  Conversation& operator=(const Conversation&) = delete;

  // The start-up steps; returns what the transcript pane starts with.
  std::string start();

  void enter(ui::InputBox& input) override;
  void tick() override;
  void menu(ui::MenuCommand command) override;
  void close() override;
  bool finished() const override { return finished_; }

  const ProgramState& state() const { return st_; }

 private:
  // Runs `work` unless another event is running or the program has ended.
  template <class Work>
  void guarded(Work&& work);
  void run_exchange(const std::function<AfterExchange(Context&)>& command);
  void start_again();

  table::Workspace ws_;
  ProgramState st_;
  Context c_;
  ConversationOptions options_;
  AboutTexts about_;
  bool busy_ = false;
  bool finished_ = false;
};

}  // namespace vorna::app
