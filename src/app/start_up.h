// Start-up of a conversation (MAIN, up to the window): consumes the
// index-reset marker, opens the base, warns about an unclear scramble state,
// marks the base in use, sizes the word-pair marks and the weight table, and
// composes what the transcript pane starts with.
//
// A base whose files cannot be written (base_writable) is opened read only:
// the conversation goes on, nothing is learned, and the user is told once.
//
// REQUIRES: `c.st` is a fresh program state and `c.ws` a workspace on the base
// folder with nothing open. Table-layer failures propagate as TableError; a
// damaged base (store_check.h) as DamagedBase, before anything is written.
#pragma once

#include <stdexcept>
#include <string>

#include "base/context.h"

namespace vorna::app {

// A base the user may only read whose indexes are missing, damaged or
// marked out of date: they cannot be rebuilt there. The message (UTF-8)
// names the folder and says who can mend it.
class ReadOnlyBaseWithoutIndexes : public std::runtime_error {
 public:
  explicit ReadOnlyBaseWithoutIndexes(const std::string& folder);
};

// Returns the transcript the pane starts with: the welcome text, followed by
// the opening answer when every index was found (IESTIND). When an index was
// missing, the first timer tick (PTIMER) rebuilds them and adds the answer.
std::string start_up(Context& c);

}  // namespace vorna::app
