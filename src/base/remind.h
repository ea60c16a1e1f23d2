// Index rebuild: every index file of the base made anew from its table.
#pragma once

#include "base/context.h"

namespace vorna {

// Rebuilds WORDLW, TRIADA + TRIADB (keyed on KODERTR), OKONOK, REFW, PRIST,
// SAMOOBW (only when st.IRAZRSAM and SAMOOB is open), PARW1 + PARW2 and
// OMONW from their tables, leaving each table with the orders OPENALL gives
// it; then stores NSENT's record count in CONST's LASTSENT under the record
// lock (kept as it was when the user gives the lock up). Reports progress,
// one step per table, through the ui port. Restores the caller's area.
// REQUIRES: the tables opened by OPENALL.
void REMIND(Context& c);
// Registers the "KODERTR()" key function (plain form of TRIAD's WORDB) on a workspace.
// OPENALL, REMIND and create_empty_base register it themselves.
void register_base_key_functions(table::Workspace& ws);
// The key of TRIADB.NTX on its own, for tools that read indexes without a
// workspace (the index checker).
table::KeyFunction triad_b_key();

}  // namespace vorna
