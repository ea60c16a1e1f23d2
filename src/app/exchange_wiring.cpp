/*
 * Wraps the exchange routines as callables for the conversation's menu, translating each outcome
 * into whether to go on or start again.
 */
#include "app/exchange_wiring.h"

#include <string>

#include "exchange/exchange.h"
#include "exchange/merge.h"

namespace vorna::app {

ExchangeCommands exchange_commands(const PersonalLines& lines) {
  ExchangeSettings settings;
  settings.maintainer_email = lines.e_mail;
  // An import that has run to its end has closed the base.
  auto after = [](ExchangeOutcome outcome) {
    return outcome == ExchangeOutcome::EndProgram ? AfterExchange::kStartAgain : AfterExchange::kGoOn;
  };
  ExchangeCommands commands;
  commands.import_base = [after](Context& c) { return after(OBED(c)); };
  commands.merge_archives = [after](Context& c) { return after(exchange::merge_archives(c)); };
  commands.import_text = [after](Context& c) { return after(OBEDT(c)); };
  // settings is captured by value because the local is gone by the time the user asks for an
  // export.
  commands.export_base = [after, settings](Context& c) { return after(PZIP(c, settings)); };
  return commands;
}

}  // namespace vorna::app
