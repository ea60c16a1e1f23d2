// The window front end: the conversation window Form_1 in wxWidgets (native
// GTK on Linux, native Win32 controls on Windows).
//
// Owns the toolkit for its lifetime: opening it initialises wxWidgets, the
// destructor shuts it down. Boxes shown before run() (start-up questions) have
// no parent window. When the environment variable VORNA_TRANSCRIPT_FILE names
// a file, the whole text of the transcript pane is written there (UTF-8)
// after every change, so tests can read back what the pane shows.
#pragma once

#include <memory>
#include <string>

#include "ui/front_end.h"

namespace vorna::ui::wx {

// Starts the toolkit on the display. Returns nullptr, with the reason in
// `why_not`, when no display can be opened. At most one at a time.
std::unique_ptr<FrontEnd> open_window_front_end(int& argc, char** argv, std::string& why_not);

}  // namespace vorna::ui::wx
