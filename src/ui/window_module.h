// The window front end as a module of its own (vorna-window.so, built from
// src/ui/wx), loaded only when a window is to be shown: a conversation in the
// terminal then never loads the window toolkit and the libraries under it,
// whose loading and relocation cost more than the rest of its start-up.
//
// The module is looked for beside the executable (the build tree), then in
// the folder the installation puts it in, relative to the executable's own
// (../lib/<multiarch>/vorna under the same prefix). Once loaded it stays
// loaded to the end of the process: the front end's code lives in it.
#pragma once

#include <memory>
#include <string>

#include "ui/front_end.h"

namespace vorna::ui {

// The name of the function the module exports, and its type: it opens the
// window front end as wx::open_window_front_end does (nullptr, with the
// reason in *why_not, when no display can be opened).
inline constexpr const char* kWindowModuleEntry = "vorna_open_window_front_end";
using WindowModuleEntry = FrontEnd* (*)(int* argc, char** argv, std::string* why_not);

// The window front end from the module. Returns nullptr, with the reason in
// `why_not`, when the module cannot be found or loaded (naming the files
// tried) or when no display can be opened.
std::unique_ptr<FrontEnd> open_window_module(int& argc, char** argv, std::string& why_not);

}  // namespace vorna::ui
