// Index rebuild: every index file of the base made anew from its table.
#pragma once

#include "base/context.h"

namespace vorna {

void REMIND(Context& c);
// Registers the "KODERTR()" key function (plain form of TRIAD's WORDB) on a workspace.
void register_base_key_functions(table::Workspace& ws);

}  // namespace vorna
