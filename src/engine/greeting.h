// The opening greeting line.
#pragma once

#include <string>
#include <string_view>

#include "table/env.h"

namespace vorna {

// "VORNA: " + greeting + invitation + FSLASH(CONVRB(SENTFIRST)), CP1251.
// SENTFIRST is the opening sentence in the window code page. The greeting is
// the clock's whole seconds since midnight mod 12 (11: by time of day), the
// invitation the clock read again mod 13 (12: none). Changes no state.
std::string NACDIAL(table::Env& env, std::string_view SENTFIRST);

// Greeting by time of day (CP1251, ending with one space): morning after
// 05:00:00 up to 11:00:00 inclusive, day up to 18:00:00, evening up to
// 23:00:00, night otherwise.
std::string time_of_day_greeting(const table::LocalTime& t);

}  // namespace vorna
