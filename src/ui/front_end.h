// What a front end (window, console, scripted) offers the conversation
// program, and what it expects back.
//
// A front end owns the screen: it implements the Port, shows the transcript it
// is given, and turns each gesture into one call on ConversationEvents (Enter,
// a timer tick, a menu item, closing the window). It never touches the base.
// Texts are CP1251 bytes, as on the Port; each front end converts at its edge.
#pragma once

#include <string>
#include <string_view>

#include "ui/port.h"

namespace vorna::ui {

// Text_1, the input box, as the turn sees it.
class InputBox {
 public:
  virtual ~InputBox() = default;
  virtual std::string text() const = 0;  // CP1251, as typed
  virtual void clear() = 0;
};

enum class MenuCommand {
  kImportBase,  // "Импорт базы"
  kImportText,  // "Импорт текста"
  kExportBase,  // "Экспорт базы"
  kPurpose,     // "Назначение"
  kAuthor,      // "Автор"
  kThanks,      // "Благодарность"
  kForget,        // "Забыть мою последнюю фразу" (menu "Режимы")
  kForgetAnswer,  // "Забыть последний ответ VORNA" (menu "Режимы")
  kMergeArchives,  // "Слияние архивов" (menu "Режимы", beside "Импорт базы")
};

// The conversation's side of the event loop. Every call runs to its end on the
// front end's thread; a call that arrives while another is still running (a
// timer tick while a modal box is open) does nothing.
class ConversationEvents {
 public:
  virtual ~ConversationEvents() = default;
  virtual void enter(InputBox& input) = 0;  // Enter in the input box
  virtual void tick() = 0;                  // the 100 ms timer
  virtual void menu(MenuCommand command) = 0;
  // The user closes the window: the goodbye runs, then finished() is true.
  virtual void close() = 0;
  // True once the program must end (after the goodbye). The front end then
  // ends its loop without calling close().
  virtual bool finished() const = 0;
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  virtual Port& port() = 0;
  // Shows the conversation with `initial_transcript` in the pane and runs the
  // event loop until events.finished(). An exception thrown by a handler ends
  // the loop and propagates out of run() once the window is gone.
  virtual void run(ConversationEvents& events, std::string_view initial_transcript) = 0;
  // Reports an error that ends the program (a box or a line); UTF-8 text.
  virtual void report_fatal(std::string_view message_utf8) = 0;
};

}  // namespace vorna::ui
