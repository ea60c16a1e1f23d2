// The "Режимы" menu commands bound to the base-exchange routines.
#pragma once

#include "app/exchange_commands.h"
#include "app/personal_lines.h"

namespace vorna::app {

// Import of another copy's sentences, import of FRAZ.TXT and the export; the
// export names the maintainer's address of `lines` in its closing message.
ExchangeCommands exchange_commands(const PersonalLines& lines);

}  // namespace vorna::app
