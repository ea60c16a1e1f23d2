// What every routine of the core works with: the open base (work areas and
// raw files), the program state, the user-interface port and the OS seam
// (for the clock). Owns nothing; start-up creates the parts and this bundle.
#pragma once

#include "base/program_state.h"
#include "table/env.h"
#include "table/workspace.h"
#include "ui/port.h"

namespace vorna {

struct Context {
  table::Workspace& ws;
  ProgramState& st;
  ui::Port& ui;
  table::Env& env;
};

}  // namespace vorna
