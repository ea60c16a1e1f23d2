// `vorna --repair [DIR]`: mends what can be mended in a base without making
// anything up, after a complete backup of the folder.
//
// In order: refuses a base another copy has open (every table is opened
// exclusively and held for the whole repair); writes a ZIP of every file of
// the folder (older backups left out) as VORNA-BACKUP-YYYYMMDD-HHMMSS.zip in
// the folder, and changes nothing when that fails; then sets header counts
// from the file sizes, gives a settings table without its record the
// documented defaults, marks deleted (and gives an empty body) every sentence
// whose body is gone from SENT or whose end offset is out of order, cuts
// chain loops and links to missing or shared records, takes REFC records in
// no chain back into the chain of their stem (or marks them deleted when no
// stem owns them), rebuilds every index, removes half-written index files and
// stale new-base folders; last it checks the base again.
//
// Running it twice changes nothing the second time (but the backup).
#pragma once

#include <filesystem>
#include <string>

#include "table/env.h"

namespace vorna::app {

struct RepairOutcome {
  int status = 0;    // 0: the base is sound afterwards; 1: refused, failed or still damaged
  std::string text;  // UTF-8: the backup, every change, the check's verdict
};

RepairOutcome repair_base(table::Env& env, const std::filesystem::path& folder);

}  // namespace vorna::app
