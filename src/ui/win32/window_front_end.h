// The window front end on Windows: the conversation window Form_1 in plain
// Win32, with the system's message boxes, Open dialogs and progress boxes.
//
// Boxes shown before run() (start-up questions) have no parent window. When
// the environment variable VORNA_TRANSCRIPT_FILE names a file, the whole text
// of the transcript pane is written there (UTF-8) after every change, so
// tests can read back what the pane shows.
#pragma once

#include <memory>
#include <string>

#include "ui/front_end.h"

namespace vorna::ui::win32 {

// Returns nullptr, with the reason in `why_not`, when no window can be made
// (no desktop to show it on). At most one at a time.
std::unique_ptr<FrontEnd> open_window_front_end(int& argc, char** argv, std::string& why_not);

}  // namespace vorna::ui::win32
