/*
 * Tries the plain name, then the numbered ones in ascending order; it creates no file, so nothing
 * reserves the name returned.
 */
#include "exchange/export_names.h"

#include <cstdio>

namespace vorna::exchange {

std::optional<std::string> free_export_name(table::Workspace& ws) {
  if (!ws.exists("SENDME.ZIP")) return std::string("SENDME");
  for (int n = 1; n <= kLastExportNumber; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "SENDME%02d", n);
    if (!ws.exists(std::string(name) + ".ZIP")) return std::string(name);
  }
  return std::nullopt;
}

}  // namespace vorna::exchange
