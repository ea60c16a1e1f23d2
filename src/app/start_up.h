// Start-up of a conversation (MAIN, up to the window): consumes the
// index-reset marker, opens the base, warns about an unclear scramble state,
// marks the base in use, sizes the word-pair marks and the weight table, and
// composes what the transcript pane starts with.
//
// REQUIRES: `c.st` is a fresh program state and `c.ws` a workspace on the base
// folder with nothing open. Table-layer failures propagate as TableError; a
// damaged base (store_check.h) as DamagedBase, before anything is written.
#pragma once

#include <string>

#include "base/context.h"

namespace vorna::app {

// Returns the transcript the pane starts with: the welcome text, followed by
// the opening answer when every index was found (IESTIND). When an index was
// missing, the first timer tick (PTIMER) rebuilds them and adds the answer.
std::string start_up(Context& c);

}  // namespace vorna::app
