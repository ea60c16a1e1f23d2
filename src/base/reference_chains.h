// The soundness of the reference lists: each REF record's chain of REFC
// records, followed link by link (NREC, a packed record number, two blanks
// ending the chain).
//
// Faults: a link back into the chain (a loop), a link to a record REFC does
// not hold, a link into a record another chain already holds. And REFC
// records that no chain reaches, other than blank fillers (every slot empty)
// and records marked deleted: their sentences are never found by their stem.
#pragma once

#include <string>
#include <vector>

#include "table/workspace.h"

namespace vorna {

struct ChainFault {
  enum class Kind { kLoop, kMissingRecord, kSharedRecord };
  Kind kind;
  std::string table;  // "REF" or "REFC": the record that holds the bad link
  long record = 0;
  long target = 0;    // the record the link names
};

struct ChainReport {
  std::vector<ChainFault> faults;
  std::vector<long> unchained;  // REFC records in no chain (see above)
};

// Walks every chain of the REF and REFC tables open in `ws` (natural order;
// positions and the current area are restored). Reads only.
ChainReport walk_reference_chains(table::Workspace& ws);

// One line (CP1251) saying what a fault is.
std::string describe(const ChainFault& f);

// Slots of REF or REFC (the table `alias`, open in `ws`) that name a sentence
// beyond `last_sentence`: a base whose NSENT lost records at its end (a cut
// file counted from its size) still lists them, and the next sentence learned
// under the lost one's number would be reached through its words.
struct StrayReferences {
  long slots = 0;
  std::vector<long> records;  // the records holding them
};
StrayReferences references_beyond(table::Workspace& ws, const std::string& alias, long last_sentence);
// Takes those slots out, moving the later slots of the record up so that the
// filled ones stay in front (a list is read up to its first empty slot).
// Needs the table held exclusively. Returns what it took out.
StrayReferences drop_references_beyond(table::Workspace& ws, const std::string& alias, long last_sentence);

}  // namespace vorna
