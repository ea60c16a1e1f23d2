#include "app/exchange_wiring.h"

#include <string>

#include "exchange/exchange.h"

namespace vorna::app {

ExchangeCommands exchange_commands(const PersonalLines& lines) {
  ExchangeSettings settings;
  settings.maintainer_email = std::string(lines.e_mail);
  auto ends = [](ExchangeOutcome outcome) { return outcome == ExchangeOutcome::EndProgram; };
  ExchangeCommands commands;
  commands.import_base = [ends](Context& c) { return ends(OBED(c)); };
  commands.import_text = [ends](Context& c) { return ends(OBEDT(c)); };
  commands.export_base = [ends, settings](Context& c) { return ends(PZIP(c, settings)); };
  return commands;
}

}  // namespace vorna::app
