// The starter knowledge base: what a new user talks to on the first run.
// Its sources are UTF-8 text under data/starter/, built into the executable;
// writing it goes through the program's own table layer and its own
// text-import learning path, so every starter sentence has its references.
#pragma once

#include <filesystem>

#include "base/table/env.h"
#include "ui/port.h"

namespace vorna {

// Writes a fresh starter base into `folder` (created when missing). Refuses a
// folder that already holds CONST.DIA (throws std::runtime_error naming it).
// Progress of the sentence learning goes to `ui`.
void write_starter_base(table::Env& env, const std::filesystem::path& folder, ui::Port& ui);

}  // namespace vorna
