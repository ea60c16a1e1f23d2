// The farewell phrases of the base (KONDIAL.DIA, one SENT field a record):
// the goodbye adds one, drawn by the clock, to its thanks.
#pragma once

#include <string>

#include "base/context.h"

namespace vorna {

// The farewell of record (seconds since midnight mod count) + 1, window text
// (CP1251) without the blanks around it; empty when the table is missing,
// refused by another copy or holds no record. Opens the table in a free
// area, so no table of the base is closed for it, and leaves it current.
std::string farewell_phrase(Context& c);

}  // namespace vorna
