// The marks the program keeps in the settings record (CONST) beside the
// settings themselves: the export mark KOLSENT1, the counters an import
// leaves, the in-use mark IZANJAT and the scrambling setting KOD as stored.
// The settings the engine reads are loaded by OPENALL (knowledge_base.h).
//
// Every write is made under CONST's record lock (RLOCK_WAIT); each routine
// opens CONST when it is not open and restores the caller's current area,
// unless it says otherwise.
#pragma once

#include <string>

#include "base/context.h"

namespace vorna {

// KOLSENT1: the sentences up to it have gone out with an export. REQUIRES:
// CONST open.
long export_mark(table::Workspace& ws);
// Moves the export mark to `last`. A refused lock leaves it where it was.
void move_export_mark(Context& c, long last);
// KODERT = 1, KM = n + 200, and KOLSENT1 = n unless it is already higher,
// after an import: an import never moves the export mark back. False, and
// nothing written, when the lock was refused.
bool write_import_counters(Context& c, long n);
// KOD as stored. REQUIRES: CONST open. Leaves CONST current.
std::string stored_kod(table::Workspace& ws);
// Marks the base in use (IZANJAT "Д"); a refused lock leaves it unmarked.
// REQUIRES: CONST open. Leaves CONST current.
void mark_in_use(Context& c);

}  // namespace vorna
