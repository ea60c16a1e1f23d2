// Reading another copy's export for an import: the archive or folder the
// user chose, read whole and checked (in memory, never unpacked to disk), and
// the way its sentences and its faults are shown. Shared by the base import
// and the maintainer's merge.
#pragma once

#include <filesystem>
#include <string>

#include "base/context.h"
#include "exchange/exchange_pair.h"

namespace vorna::exchange {

// A folder, or NSENTNEW.DIA or SENTNEW in it, is the unpacked pair; any other
// file is taken for an archive (read_exchange_zip's rules). Throws PairError;
// `where` then names the file at fault as the user would find it.
ExchangePair read_chosen_pair(Context& c, const std::filesystem::path& chosen, std::string& where);
// The message for a refused pair (window text), naming `where`.
std::string pair_refusal(const PairError& e, const std::string& where);
// Sentence n as the window shows it: unscrambled when flagged, trimmed, one
// final full stop dropped (a final "..." stays whole).
std::string sentence_for_pane(const ExchangePair& pair, long n);

}  // namespace vorna::exchange
