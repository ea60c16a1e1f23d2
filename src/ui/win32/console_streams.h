// The program's standard streams and start-up facts on Windows, in the
// UTF-8 the rest of the program speaks: a console is read with ReadConsoleW
// and written with WriteConsoleW, so Cyrillic shows right whatever the
// console's code page; redirected streams carry UTF-8 bytes unchanged.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/console/console_front_end.h"

namespace vorna::ui::win32 {

// Puts std::cin, std::cout and std::cerr on the console where they are one.
// Call once, first thing in main; the streams keep what it installs.
void use_unicode_console();

// The command line's arguments after the program's name, in UTF-8.
std::vector<std::string> utf8_arguments();

// An environment variable in UTF-8; nothing when it is unset.
std::optional<std::string> environment_variable(const char* name);

// Whether standard input is a console (a person typing), and the options of
// the console front end for the console the output goes to.
bool input_is_console();
ConsoleOptions terminal_options();

}  // namespace vorna::ui::win32
