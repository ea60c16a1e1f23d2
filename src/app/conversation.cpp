/*
 * Answers front-end events by running the window routines over one shared Context tied to the
 * workspace and program state kept here. Typing, ticks, menu choices and closing all pass through
 * guarded(), which keeps two events from interleaving. start() must come first, since it does the
 * start-up and fills the texts that the menu shows. An import that asks for a restart comes back
 * to start() through start_again().
 */
#include "app/conversation.h"

#include "app/forgetting.h"
#include "app/goodbye.h"
#include "app/start_up.h"
#include "app/turn_cycle.h"
#include "text/codepage.h"

namespace vorna::app {

using text::operator""_1251;

Conversation::Conversation(table::Env& env, const std::filesystem::path& folder, ui::Port& ui,
                           ConversationOptions options)
    : ws_(env, folder), c_{ws_, st_, ui, env}, options_(std::move(options)) {}

std::string Conversation::start() {
  std::string transcript = start_up(c_);
  about_ = about_texts(st_.VERSDIAL, options_.lines);
  return transcript;
}

template <class Work>
void Conversation::guarded(Work&& work) {
  // A refused event is dropped, not queued for later.
  if (busy_ || finished_) return;
  busy_ = true;
  // The destructor clears the flag even when work() throws, so one failed event does not block all
  // later ones.
  struct Release {
    bool& flag;
    ~Release() { flag = false; }
  } release{busy_};
  work();
}

void Conversation::enter(ui::InputBox& input) {
  guarded([&] { OTVETCHELPOL(c_, input); });
}

void Conversation::tick() {
  guarded([&] { PTIMER(c_); });
}

void Conversation::close() {
  guarded([&] {
    KONDIAL(c_, options_.lines);
    // Set only once KONDIAL has returned: if it throws, the conversation does not count as
    // finished.
    finished_ = true;
  });
}

void Conversation::run_exchange(const std::function<AfterExchange(Context&)>& command) {
  // Calling an empty std::function would throw std::bad_function_call.
  if (!command) {
    c_.ui.info("Этот режим в данной версии программы недоступен."_1251);
    return;
  }
  if (command(c_) == AfterExchange::kStartAgain) start_again();
}

void Conversation::start_again() {
  ws_.close_all();
  st_ = ProgramState();
  const std::string transcript = start();
  c_.ui.append_transcript(st_.SYM1310 + restart_notice() + st_.SYM1310 + transcript);
  c_.ui.scroll_to_end();
  c_.ui.set_status("Введите свою мысль, пожалуйста."_1251);
  c_.ui.focus_input();
}

void Conversation::menu(ui::MenuCommand command) {
  guarded([&] {
    switch (command) {
      case ui::MenuCommand::kImportBase: run_exchange(options_.exchange.import_base); break;
      case ui::MenuCommand::kMergeArchives: run_exchange(options_.exchange.merge_archives); break;
      case ui::MenuCommand::kImportText: run_exchange(options_.exchange.import_text); break;
      case ui::MenuCommand::kExportBase: run_exchange(options_.exchange.export_base); break;
      case ui::MenuCommand::kForget: forget_taught(c_); break;
      case ui::MenuCommand::kForgetAnswer: forget_answer(c_); break;
      case ui::MenuCommand::kPurpose: c_.ui.plain(about_.ONAZN); break;
      case ui::MenuCommand::kAuthor: c_.ui.plain(about_.OPROG); break;
      case ui::MenuCommand::kThanks: c_.ui.plain(about_.BLAG); break;
    }
  });
}

}  // namespace vorna::app
