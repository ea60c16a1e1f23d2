// Learning many sentences in a row (a text import) on a base opened
// exclusively, without a file write for every reference added: the records
// of NSENT, REFC and REF, and the pages of REF's index, stay in memory
// across unlocks and are written back at checkpoints. Nobody else can read
// the files meanwhile (every table is opened exclusively); this copy's own
// reads see the held records. Sentence bodies (SENT) are written as they
// come, before any record that points at them.
//
// A checkpoint first writes every write it owes, in order, to a journal
// file (kCheckpointJournal) ending in a mark of completeness, then writes
// the tables and the index, then removes the journal. A copy killed before
// the journal is complete leaves the files as the last checkpoint left
// them (the sentences learned since are lost, nothing is half-written);
// killed after, the next start writes the journal's writes again
// (settle_interrupted_checkpoint), and the files are as this checkpoint
// leaves them. Either way every reference names a sentence the files hold
// and every link a REFC record they hold.
//
// Owns nothing but the switch; the tables stay the workspace's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "base/context.h"

namespace vorna {

inline constexpr const char* kCheckpointJournal = "JOURNAL";

class HeldWrites {
 public:
  // Holds writes when NSENT, REFC and REF are all open exclusively (a base
  // in network mode writes every change through); otherwise does nothing.
  explicit HeldWrites(Context& c);
  ~HeldWrites();  // end(), errors swallowed: the tables write the rest as they close
  HeldWrites(const HeldWrites&) = delete;
  HeldWrites& operator=(const HeldWrites&) = delete;

  bool active() const { return active_; }
  // Writes everything held (see above); holding goes on. When the journal
  // cannot be written, nothing is: the writes stay held for the next try.
  void checkpoint();
  // checkpoint(), then every write goes straight to the files again.
  void end();

 private:
  Context& c_;
  bool active_ = false;
  std::vector<table::OwedWrite> owed_;
};

// The journal's bytes for `writes`, and back: nullopt when the bytes are
// not a whole journal (cut short, or naming a file other than the four it
// may name).
std::vector<std::uint8_t> journal_bytes(const std::vector<table::OwedWrite>& writes);
std::optional<std::vector<table::OwedWrite>> read_journal(std::string_view bytes);

// At start-up, before the tables are opened: a whole journal left by a
// killed checkpoint is written into the files, then removed; one cut short
// is removed (nothing of it had reached the files). TableError naming the
// file when a write fails (the journal then stays for the next start).
// Nothing is done on a base opened read-only.
void settle_interrupted_checkpoint(Context& c);
// The same for the base in `folder`, for --repair, which settles it before
// it mends or rebuilds anything (the journal's writes would otherwise land
// at the next start over what it changed). True when there was a journal.
bool settle_interrupted_checkpoint(table::Env& env, const std::filesystem::path& folder);

}  // namespace vorna
