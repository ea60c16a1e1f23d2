// The user's own stop list, STOPLIST.TXT in the base folder: stems added to
// the built-in list of the program state for this run.
#pragma once

#include "base/context.h"

namespace vorna {

inline constexpr const char* kUserStopListFile = "STOPLIST.TXT";

// Adds the stems of STOPLIST.TXT to st.stop_list. A missing file is no fault.
// A file that cannot be read, or lines that are not one word, are told to the
// user in one information box naming the file (and the lines); the rest of
// the file still counts. Returns how many lines were at fault (-1: unreadable).
int load_user_stop_list(Context& c);

}  // namespace vorna
