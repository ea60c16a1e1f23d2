// Opening the knowledge base and the shared-access retries.
//
// Every open of a table, every append and every record lock taken before a
// write goes through USENET / APPEND_BLA / RLOCK_WAIT: each tries ten times,
// the tries spaced by growing waits of about a second in all (so that another
// copy's short write is outlasted rather than asked about), and then asks the
// user (through the ui port) whether to try again.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "table/cursor.h"

namespace vorna {

// Makes the table current, opening it (with USENET) when no table with its
// alias is open, and releases this copy's locks on it.
void OPENF(Context& c, std::string_view name);
// Opens the whole base for a conversation; sets IESTIND, IRAZRSAM, IFSENT and
// the exclusive setting. Leaves PARW current. Creates SENT when the base has
// none; when SENT exists but cannot be written, tells the user once and
// clears st.sent_writable so no sentence is learned whose body would be lost.
//
// Also registers the "KODERTR()" key (so TRIADB.NTX can be opened) and reads
// the engine's settings from CONST into st.settings (KOD as stored; a numeric
// setting the base's CONST lacks keeps its start value). SENT is opened just
// after NSENT, so that a base whose SENT is missing while NSENT holds
// sentences is reported (its bodies are lost) besides getting a new SENT.
// Tables whose open the user gave up stay closed, their indexes unopened.
// On a read-only base (use_read_only_base) a missing or damaged index only
// clears IESTIND: nothing is erased and the user is not told here.
// `judge`, when given, is called once every table is open, before any index
// file is erased, with the tables whose last append a killed copy left
// uncounted and the open counted in; it refuses the base by throwing, which
// leaves every index as it was (start-up passes settle_and_check).
//
// A table (but CONST and SAMOOB) that another copy holds exclusively through
// a whole series of tries throws BaseHeldByAnotherCopy: no question is asked,
// since such a copy holds it for its whole run. SAMOOB held so (another copy
// on its first run of the base) is left closed, IRAZRSAM false.
bool OPENALL(Context& c, const std::function<void(std::vector<std::string>& settled)>& judge = {});

// Start-up's judge for OPENALL: counts in what a killed copy appended
// (settle_interrupted_appends), then checks what learning relies on
// (check_learning_ground) and throws DamagedBase, before anything else is
// written; tells the user which tables were settled.
void settle_and_check(Context& c, std::vector<std::string>& settled);

// Thrown by OPENALL: the message (UTF-8) names the folder and the file held,
// and says that nothing was changed.
class BaseHeldByAnotherCopy : public std::runtime_error {
 public:
  BaseHeldByAnotherCopy(const std::string& folder, const std::string& file);
};

// Closes SAMOOB, which a first run of a base opens exclusively only for the
// index rebuild: held for the whole run it would keep every other copy
// started on the fresh base waiting at its open.
void let_go_of_samoob(Context& c);

// The word tables (WORDL, TRIAD, PRIST, OMON, OKON, PARW), which OPENALL has
// served from memory: each copy is taken anew when it went (an index
// rebuilt) or, on a shared base, when another program changed the table's
// files since. Called once a turn, before the phrase is looked at.
void refresh_word_tables(Context& c);

// What a run derives from the base OPENALL opened, before its first turn:
// REFC's slot count KOLF, one word-pair mark per PARW record, LASTNAC and a
// weight table for the sentences stored now; nothing of the base held from
// before (use counts, reference blocks). Leaves NSENT current.
void derive_run_state(Context& c);

// Whether the base in the workspace's folder can be written: false when
// CONST.DIA opens for reading but not for writing (a read-only share, files
// the user may only read). A missing or unreadable CONST.DIA counts as
// writable here, so that its open reports the fault as it always has.
bool base_writable(Context& c);
// Switches the run to a read-only base before anything is opened: the
// workspace opens every table for reading only, no sentence is learned
// (st.sent_writable false) and the retries below give up at once.
void use_read_only_base(table::Workspace& ws, ProgramState& st);
// What the user is told, once, about a read-only base (CP1251).
const std::string& read_only_base_message();

// Each returns false only when the user answered No (or, on a read-only
// base, at once without asking: nothing may be written there); see the
// table layer for what the current area and record hold then.
bool USENET(Context& c, std::string_view name);
bool APPEND_BLA(Context& c);
// APPEND_BLA whose `under_append_lock` runs once the blank record is added,
// before the table's append byte is released (Workspace::append_blank), so
// work that depends on the last record cannot interleave with another copy's
// append. It must not ask the user anything: other copies' appends wait on it.
bool APPEND_BLA(Context& c, const std::function<void()>& under_append_lock);
bool RLOCK_WAIT(Context& c);
// The same on the table of a handle instead of the current area.
bool APPEND_BLA(Context& c, table::Cursor& t, const std::function<void()>& under_append_lock = {});
bool RLOCK_WAIT(Context& c, table::Cursor& t);
std::string ERRORKOD();  // CP1251

// The index-reset marker step of start-up: when the file NTX is in the folder,
// erases TRIADA.NTX and NTX, opens NSENT and CONST shared and stores NSENT's
// record count in KOLSENT1 under CONST's record lock (skipped when the user
// gives the lock up). The next OPENALL then finds an index missing. On a
// read-only base nothing is erased: OPENALL counts the marker as an index
// missing.
void consume_index_reset_marker(Context& c);

}  // namespace vorna
