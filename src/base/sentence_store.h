// The sentence store: NSENT (one record per sentence, NPOZ = end offset of its
// body) + the raw file SENT (bodies back to back); and the packed two-character
// numbers of the reference tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/context.h"

namespace vorna {

// Body of sentence NFR as stored (scrambled or plain). IFS == st.IFSENT reads
// NSENT + SENT, any other handle NSENTNEW + that file.
std::string RSENT(Context& c, long NFR, int IFS);
std::string WSENT(Context& c, std::string_view PSENT, long NFR, int IFS);

// Appends a sentence to NSENT + SENT in one step under NSENT's append lock:
// reads where the last body ends, appends the record (APPEND_BLA), sets NPOZ
// and the scrambled flag, writes the body. The new record stays current and
// locked; the caller unlocks. Returns the new sentence number, or nothing when
// the append was refused or SENT cannot be written.
std::optional<long> store_sentence(Context& c, std::string_view body, bool scrambled);

std::string STRNSENT(long PNSENT);
long NUMNSENT(std::string_view SYM);
// Whether a sentence or REFC record number survives packing: 8224 packs to the
// empty mark and numbers above 65535 wrap, so neither may be written to a slot
// or link.
bool packable(long number);

}  // namespace vorna
