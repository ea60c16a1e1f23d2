// Spelling check of the user's phrase before it is learned.
#pragma once

#include <string_view>

#include "base/context.h"

namespace vorna {

// False when the user says the unrecognised words were mistyped.
bool ORFOFRAZ(Context& c, std::string_view phrase);
// True when some key of the six known-word sources begins with the stem.
bool ORFO(table::Workspace& ws, std::string_view stem);

}  // namespace vorna
