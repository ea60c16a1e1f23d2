// Opening the knowledge base and the shared-access retries.
//
// Every open of a table, every append and every record lock taken before a
// write goes through USENET / APPEND_BLA / RLOCK_WAIT: each tries ten times and
// then asks the user (through the ui port) whether to try again.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/context.h"

namespace vorna {

// Makes the table current, opening it (with USENET) when no table with its
// alias is open, and releases this copy's locks on it. Always true.
bool OPENF(Context& c, std::string_view name);
// Opens the whole base for a conversation; sets IESTIND, IRAZRSAM, IFSENT and
// the exclusive setting. Leaves PARW current. Creates SENT when the base has
// none; when SENT exists but cannot be written, tells the user once and
// clears st.sent_writable so no sentence is learned whose body would be lost.
bool OPENALL(Context& c);

bool USENET(Context& c, std::string_view name);
bool APPEND_BLA(Context& c);
// APPEND_BLA whose `under_append_lock` runs once the blank record is added,
// before the table's append byte is released (Workspace::append_blank), so
// work that depends on the last record cannot interleave with another copy's
// append. It must not ask the user anything: other copies' appends wait on it.
bool APPEND_BLA(Context& c, const std::function<void()>& under_append_lock);
bool RLOCK_WAIT(Context& c);
std::string ERRORKOD();  // CP1251

// The index-reset marker step of start-up (file NTX in the folder).
void consume_index_reset_marker(Context& c);

}  // namespace vorna
