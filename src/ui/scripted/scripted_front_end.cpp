/*
 * Plays a prepared script against the conversation and records what comes back through the port,
 * with no screen or person involved. run() turns each step into one event call; the handlers'
 * boxes, questions and status texts land in members that a test can inspect afterwards.
 */
#include "ui/scripted/scripted_front_end.h"

#include "text/codepage.h"

namespace vorna::ui {

using text::operator""_1251;

// Runs inside the box call, after the box is recorded and before the call returns, so the hook can
// act while a box counts as open. It stays set: a hook that opens a box gets called again.
void ScriptedFrontEnd::modal() {
  if (during_modal) during_modal();
}

void ScriptedFrontEnd::type(ConversationEvents& events, std::string_view phrase) {
  input.set(phrase);
  events.enter(input);
}

std::vector<ScriptedFrontEnd::Box> ScriptedFrontEnd::boxes_of(BoxKind kind) const {
  std::vector<Box> out;
  for (const Box& b : boxes)
    if (b.kind == kind) out.push_back(b);
  return out;
}

std::vector<std::string> ScriptedFrontEnd::texts_of(BoxKind kind) const {
  std::vector<std::string> out;
  for (const Box& b : boxes)
    if (b.kind == kind) out.push_back(b.text);
  return out;
}

std::vector<std::string> ScriptedFrontEnd::questions() const { return texts_of(BoxKind::kQuestion); }
std::vector<std::string> ScriptedFrontEnd::infos() const { return texts_of(BoxKind::kInfo); }

void ScriptedFrontEnd::info(std::string_view text) {
  boxes.push_back({BoxKind::kInfo, std::string(text), {}, false});
  modal();
}

void ScriptedFrontEnd::info_titled(std::string_view text, std::string_view title) {
  boxes.push_back({BoxKind::kInfo, std::string(text), std::string(title), false});
  modal();
}

void ScriptedFrontEnd::plain(std::string_view text) {
  boxes.push_back({BoxKind::kPlain, std::string(text), {}, false});
  modal();
}

// The answer is taken before the hook runs, so a question asked from the hook gets the next one.
// With `answers` holding one true and a false default, the first question gets Yes and later ones
// No.
bool ScriptedFrontEnd::yes_no(std::string_view question) {
  bool answer = default_answer;
  if (!answers.empty()) {
    answer = answers.front();
    answers.pop_front();
  }
  static const std::string title = "ДА-НЕТ"_1251;
  boxes.push_back({BoxKind::kQuestion, std::string(question), title, answer});
  modal();
  return answer;
}

void ScriptedFrontEnd::set_status(std::string_view text) {
  status = text;
  status_history.emplace_back(text);
}

void ScriptedFrontEnd::run(ConversationEvents& events, std::string_view initial_transcript) {
  transcript = initial_transcript;
  for (const Step& step : script) {
    // Checked before each step: once the conversation has finished, the remaining steps are not
    // played.
    if (events.finished()) return;
    switch (step.kind) {
      case Step::Kind::kType: type(events, step.text); break;
      case Step::Kind::kTick: events.tick(); break;
      case Step::Kind::kMenu: events.menu(step.command); break;
      case Step::Kind::kClose: events.close(); break;
    }
  }
  // A script without a closing step still gets its goodbye; one that has already finished is not
  // closed twice.
  if (!events.finished()) events.close();
}

}  // namespace vorna::ui
