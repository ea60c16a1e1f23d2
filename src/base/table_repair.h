// Mending the tables of a base in place: what `vorna --repair` does to them
// (app/repair.h says when, after which backup, and what the user is told).
// Nothing is made up: a count comes from the file's size, a lost body becomes
// an empty one, a bad link is cut, a record no chain reaches goes back to the
// chain of its own stem or is marked deleted.
//
// Owns a workspace of its own on the folder; from hold_tables() to close()
// every table is open exclusively, so no other copy can open the base
// meanwhile. Each step returns what it changed. table::TableError from any
// step means the repair must stop there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "table/env.h"
#include "table/workspace.h"

namespace vorna {

class TableRepair {
 public:
  TableRepair(table::Env& env, const std::filesystem::path& folder);
  TableRepair(const TableRepair&) = delete;
  TableRepair& operator=(const TableRepair&) = delete;

  // Opens every table of the base exclusively. The file another copy has
  // open (the repair must not go on), or "" when every table is held; the
  // tables the table layer refuses are left to mend_headers().
  std::string hold_tables();

  // A table refused at hold_tables(): its record count taken from the file's
  // size, or why not.
  struct RefusedTable {
    std::string file;
    bool mended = false;
    long records = 0;                  // when mended
    std::optional<std::string> error;  // when not, the layer's error if it gave one
  };
  struct UncountedRecords {
    std::string file;
    std::uint32_t added = 0;
    std::uint32_t total = 0;
  };
  struct Headers {
    std::vector<RefusedTable> refused;
    std::vector<UncountedRecords> uncounted;
    bool settings_defaulted = false;  // CONST had no record: the defaults written
  };
  // Header record counts (from the size where the header is beyond the file,
  // records past the count counted in), and CONST's record when it has none.
  Headers mend_headers();

  // Puts a fresh farewell table (KONDIAL.DIA) holding `phrases` (as stored,
  // CP866) in the place of one whose header cannot be read, and opens it.
  // Only for a table mend_headers() could not mend: the old file is in the
  // backup, and nothing else in the base refers to its records.
  void replace_farewells(const std::vector<std::string>& phrases);

  struct Sentences {
    bool sent_created = false;  // SENT was missing: an empty one made
    std::vector<long> marked;   // sentences whose body is lost, now deleted and empty
  };
  // Every sentence whose end offset is out of order or beyond SENT, or whose
  // start moved because the end before it was mended.
  Sentences mend_sentences();

  struct Chains {
    long cut = 0;       // bad links (loops, missing or shared records) cut
    long relinked = 0;  // records in no chain linked to the end of their stem's
    long marked = 0;    // records in no chain without a stem, marked deleted
  };
  Chains mend_chains();

  struct References {
    long last_sentence = 0;
    long slots = 0;  // slots naming a sentence beyond it, taken out
  };
  // References in REF and REFC to sentences NSENT does not hold.
  References mend_references();

  struct Indexes {
    std::vector<std::string> removed_temporaries;  // half-written index files
    long built = 0;
  };
  // Every index of the base built afresh from its table.
  Indexes rebuild_indexes();

  void close();

 private:
  std::string pad_to_ref(const std::string& word);
  void link_at_end(long ref, long k);

  table::Env& env_;
  std::filesystem::path folder_;
  table::Workspace ws_;
  std::vector<std::string> unreadable_;
};

}  // namespace vorna
