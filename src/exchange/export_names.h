// Names of the export archives: SENDME.ZIP, then SENDME01.ZIP ... SENDME99.ZIP.
// The user sends them and removes them, so earlier archives are never
// overwritten: each export takes the first name that is free.
#pragma once

#include <optional>
#include <string>

#include "table/workspace.h"

namespace vorna::exchange {

inline constexpr int kLastExportNumber = 99;

// The base name ("SENDME", "SENDME07") whose ".ZIP" file does not exist in the
// workspace's folder; nothing when all hundred names are taken.
std::optional<std::string> free_export_name(table::Workspace& ws);

}  // namespace vorna::exchange
