// Reading every stored sentence of a base folder outside a conversation: what
// `vorna --list` prints and `vorna --export-text` writes.
//
// Opens NSENT.DIA shared (another copy may be talking on the same folder) and
// SENT read only in a workspace of its own; writes nothing. A sentence stored
// scrambled is read back plain; a forgotten one (see forget_sentence) comes
// with its mark and no text.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "table/env.h"

namespace vorna {

struct StoredSentence {
  long number = 0;
  bool forgotten = false;
  std::string text;  // CP1251 (window text), blanks at either end removed; empty when forgotten
};

// A base whose sentences cannot be read; what() names the file and the fault
// (UTF-8).
class StoreReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct StoredCounts {
  long stored = 0;     // records of NSENT.DIA, forgotten ones included
  long forgotten = 0;  // among those from `first` on
  long shown = 0;      // sentences from `first` on, forgotten ones included
};

// Calls `each` for every sentence numbered `first` or higher, in order.
// Throws StoreReadError for a missing or unreadable NSENT.DIA or SENT, an
// end offset lower than the one before it or beyond the end of SENT, and
// table::TableError for a damaged table.
StoredCounts for_each_stored_sentence(table::Env& env, const std::filesystem::path& folder, long first,
                                      const std::function<void(const StoredSentence&)>& each);

}  // namespace vorna
