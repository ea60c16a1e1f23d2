// The three commands of the "Режимы" menu, as the conversation runs them.
// main() fills them with the exchange routines; a command left empty tells
// the user it is not available and changes nothing.
#pragma once

#include <functional>

#include "base/context.h"

namespace vorna::app {

struct ExchangeCommands {
  // Each runs on the open base and returns true when the program must end
  // afterwards (the routine has closed the base), false to go on talking.
  std::function<bool(Context&)> import_base;  // "Импорт базы"
  std::function<bool(Context&)> import_text;  // "Импорт текста"
  std::function<bool(Context&)> export_base;  // "Экспорт базы"
};

}  // namespace vorna::app
