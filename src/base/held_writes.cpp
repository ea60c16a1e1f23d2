/*
 * Gathers the pending writes of three tables into one self-checking journal, syncs it, and only
 * then flushes the tables themselves. The constructor switches write-back on, checkpoint() does
 * the journal and flush, and end() runs a last checkpoint before switching write-back off. At
 * start-up settle_interrupted_checkpoint passes a leftover journal to read_journal and replays
 * what that accepts. journal_bytes and read_journal share one byte layout, so a change to either
 * needs the same change in the other.
 */
#include "base/held_writes.h"

#include <cstring>

#include "table/keep_selection.h"
#include "table/table_file.h"

namespace vorna {
namespace {

// The order of a checkpoint: what is referred to before what refers to it.
constexpr const char* kHeldTables[] = {"NSENT", "REFC", "REF"};
// The only files a journal may name.
constexpr std::string_view kJournalFiles[] = {"NSENT.DIA", "REFC.DIA", "REF.DIA", "REFW.NTX"};

constexpr char kHead[8] = {'V', 'O', 'R', 'N', 'A', 'J', 'N', '1'};
constexpr char kTail[8] = {'C', 'O', 'M', 'P', 'L', 'E', 'T', 'E'};

// Low byte first whatever the machine's own byte order, which is why get64 rebuilds from the
// highest index down: 258 is stored as 2, 1 and six zeros.
void put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint64_t get64(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

}  // namespace

std::vector<std::uint8_t> journal_bytes(const std::vector<table::OwedWrite>& writes) {
  std::vector<std::uint8_t> out(kHead, kHead + sizeof kHead);
  for (const table::OwedWrite& w : writes) {
    out.push_back(static_cast<std::uint8_t>(w.file.size()));
    out.insert(out.end(), w.file.begin(), w.file.end());
    put64(out, w.offset);
    put64(out, w.bytes.size());
    out.insert(out.end(), w.bytes.begin(), w.bytes.end());
  }
  // Taken before the tail goes on, so it covers the head and the entries only. One write of 2
  // bytes to REF.DIA gives 8 + (1 + 7 + 8 + 8 + 2) = 34, in a file of 50 bytes.
  const std::uint64_t length = out.size();
  out.insert(out.end(), kTail, kTail + sizeof kTail);
  put64(out, length);
  return out;
}

std::optional<std::vector<table::OwedWrite>> read_journal(std::string_view bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  if (n < sizeof kHead + 16 || std::memcmp(b, kHead, sizeof kHead) != 0) return std::nullopt;
  const std::size_t body_end = n - 16;
  if (std::memcmp(b + body_end, kTail, sizeof kTail) != 0 || get64(b + body_end + 8) != body_end) return std::nullopt;
  std::vector<table::OwedWrite> writes;
  std::size_t at = sizeof kHead;
  while (at < body_end) {
    const std::size_t name_len = b[at++];
    if (body_end - at < name_len + 16) return std::nullopt;
    table::OwedWrite w;
    w.file.assign(bytes.substr(at, name_len));
    at += name_len;
    w.offset = get64(b + at);
    const std::uint64_t len = get64(b + at + 8);
    at += 16;
    // Compared with what remains rather than added to `at`, so a huge length cannot wrap round and
    // pass.
    if (len > body_end - at) return std::nullopt;
    bool known = false;
    for (std::string_view f : kJournalFiles) known = known || w.file == f;
    if (!known) return std::nullopt;
    w.bytes.assign(b + at, b + at + len);
    at += static_cast<std::size_t>(len);
    writes.push_back(std::move(w));
  }
  return writes;
}

HeldWrites::HeldWrites(Context& c) : c_(c) {
  if (c.st.base_read_only) return;
  table::KeepSelection keep(c.ws);
  // The three tables are checked before any is switched, so an early return leaves none of them
  // holding writes.
  for (const char* t : kHeldTables) {
    if (c.ws.area_of(t) == 0) return;
    c.ws.select(t);
    if (!c.ws.opened_exclusive()) return;
  }
  for (const char* t : kHeldTables) {
    c.ws.select(t);
    c.ws.set_write_back(true);
  }
  active_ = true;
}

HeldWrites::~HeldWrites() {
  try {
    end();
  } catch (...) {
    // The files hold the last checkpoint (or its journal does).
  }
}

void HeldWrites::checkpoint() {
  if (!active_) return;
  table::KeepSelection keep(c_.ws);
  owed_.clear();
  for (const char* t : kHeldTables) {
    c_.ws.select(t);
    c_.ws.owed_writes(owed_);
  }
  if (owed_.empty()) return;
  const std::vector<std::uint8_t> journal = journal_bytes(owed_);
  const auto path = c_.ws.path_of(kCheckpointJournal);
  try {
    auto file = c_.env.open(path, table::OpenMode::kCreate);
    file->write_at(0, journal.data(), journal.size());
    file->sync();  // on the disk before any table is written over
  } catch (const table::IoError&) {
    // No table has been flushed at this point, so dropping the partial journal leaves the held
    // records as they were.
    c_.env.remove(path);
    return;  // held until the next checkpoint or the close
  }
  // If a flush throws, the removal below is skipped and the journal stays for the next start to
  // replay.
  for (const char* t : kHeldTables) {
    c_.ws.select(t);
    c_.ws.flush_area();
  }
  c_.env.remove(path);
}

void HeldWrites::end() {
  if (!active_) return;
  checkpoint();
  table::KeepSelection keep(c_.ws);
  // Cleared only once checkpoint() has returned: if that throws, the destructor's end() tries
  // again, while after a normal end() it does nothing.
  active_ = false;
  for (const char* t : kHeldTables) {
    c_.ws.select(t);
    c_.ws.set_write_back(false);
  }
}

void settle_interrupted_checkpoint(Context& c) {
  if (c.st.base_read_only) return;
  settle_interrupted_checkpoint(c.env, c.ws.folder());
}

bool settle_interrupted_checkpoint(table::Env& env, const std::filesystem::path& folder) {
  const auto path = folder / kCheckpointJournal;
  if (!env.exists(path)) return false;
  std::string bytes;
  try {
    auto file = env.open(path, table::OpenMode::kReadOnly);
    bytes.resize(file->size());
    bytes.resize(file->read_at(0, bytes.data(), bytes.size()));
  } catch (const table::IoError& e) {
    throw table::TableError("журнал прерванной записи не читается: " + table::io_fault(e), path.string(),
                            table::TableFault::kSystem);
  }
  if (const auto writes = read_journal(bytes)) {
    for (const table::OwedWrite& w : *writes) {
      const auto target = folder / w.file;
      try {
        // Each write has a fixed offset and fixed bytes, so replaying from the beginning after a
        // replay that stopped halfway gives the same result.
        env.open(target, table::OpenMode::kReadWrite)->write_at(w.offset, w.bytes.data(), w.bytes.size());
      } catch (const table::IoError& e) {
        throw table::TableError("записи из журнала прерванной записи не удалось вернуть в файл: " +
                                    table::io_fault(e),
                                target.string(), table::TableFault::kSystem);
      }
    }
  }
  env.remove(path);
  return true;
}

}  // namespace vorna
