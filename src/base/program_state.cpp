#include "base/program_state.h"

#include "text/codepage.h"

namespace vorna {

using text::operator""_866;

ProgramState::ProgramState()
    : // The separators in the order word splitting and wrapping expect them.
      SRAZD(" ,.:;!?-/[]{}()<>+_$=\\'\"") {
  MPAR.assign(1, 0);
  weights.init(0);
}

}  // namespace vorna
