// The exchange commands of the "Режимы" menu, as the conversation runs them.
// main() fills them with the exchange routines; a command left empty tells
// the user it is not available and changes nothing.
#pragma once

#include <functional>

#include "base/context.h"

namespace vorna::app {

// What follows a command: the conversation goes on as it was, or (after an
// import has grown the base and closed it) it starts again on the grown base.
enum class AfterExchange { kGoOn, kStartAgain };

struct ExchangeCommands {
  // Each runs on the open base.
  std::function<AfterExchange(Context&)> import_base;  // "Импорт базы"
  std::function<AfterExchange(Context&)> merge_archives;  // "Слияние архивов"
  std::function<AfterExchange(Context&)> import_text;  // "Импорт текста"
  std::function<AfterExchange(Context&)> export_base;  // "Экспорт базы"
};

}  // namespace vorna::app
