// What the window module exports to the program that loads it
// (ui/window_module.h): the one function through which its front end is had.
#include <type_traits>

#include "ui/window_module.h"
#include "ui/wx/window_front_end.h"

extern "C" __attribute__((visibility("default"))) vorna::ui::FrontEnd* vorna_open_window_front_end(
    int* argc, char** argv, std::string* why_not) {
  return vorna::ui::wx::open_window_front_end(*argc, argv, *why_not).release();
}

// The loader calls it through this type: a change of either side that
// breaks the other stops the build here.
static_assert(std::is_same_v<decltype(&vorna_open_window_front_end), vorna::ui::WindowModuleEntry>);
