#include "base/start_check.h"

#include "base/reference_chains.h"
#include "base/schema.h"
#include "table/keep_selection.h"
#include "text/codepage.h"

namespace vorna {
namespace {

using text::operator""_1251;

void add_chain_faults(table::Workspace& ws, std::vector<Finding>& out) {
  if (ws.area_of("REF") == 0 || ws.area_of("REFC") == 0) return;
  ChainReport chains = walk_reference_chains(ws);
  if (!chains.faults.empty() && !ws.exclusive()) chains = walk_reference_chains(ws);
  for (const ChainFault& f : chains.faults) out.push_back({f.table + ".DIA", describe(f)});
}

}  // namespace

std::string table_fault_text(const table::TableError& error) {
  const std::string said = text::utf8_to_cp1251(error.error());
  if (error.kind() == table::TableFault::kDamaged) return said;
  return "таблица не открывается: "_1251 + said;
}

std::vector<Finding> stray_reference_findings(table::Workspace& ws) {
  std::vector<Finding> out;
  if (ws.area_of("NSENT") == 0) return out;
  table::KeepSelection keep(ws);
  const auto sentences = [&ws] {
    ws.select("NSENT");
    return static_cast<long>(ws.reccount());
  };
  long last = sentences();
  for (const char* t : {"REF", "REFC"}) {
    if (ws.area_of(t) == 0) continue;
    StrayReferences stray = references_beyond(ws, t, last);
    // Shared, other copies may be learning while the table is read: a
    // sentence is stored before the references that name it, so a reference
    // beyond the count read before the scan may name one stored meanwhile.
    // Only a scan over which the count held still tells damage; while the
    // count keeps moving nothing is reported (--check on a quiet base tells).
    bool told = stray.slots == 0 || ws.exclusive();
    for (int tries = 0; !told && tries < 3; ++tries) {
      const long now = sentences();
      if (now == last) {
        told = true;
      } else {
        last = now;
        stray = references_beyond(ws, t, last);
        told = stray.slots == 0;
      }
    }
    if (!told || stray.slots == 0) continue;
    std::string records;
    for (std::size_t i = 0; i < stray.records.size() && i < 10; ++i)
      records += (i ? ", " : "") + std::to_string(stray.records[i]);
    if (stray.records.size() > 10) records += ", ...";
    out.push_back({std::string(t) + ".DIA", "ссылок на фразы за последней фразой базы ("_1251 + std::to_string(last) +
                                                "): "_1251 + std::to_string(stray.slots) + " (записи "_1251 + records +
                                                ")"});
  }
  return out;
}

std::vector<Finding> check_table_headers(table::Env& env, const std::filesystem::path& folder) {
  std::vector<Finding> out;
  table::Workspace ws(env, folder);
  ws.set_read_only(true);
  for (const TableLayout& t : base_tables()) {
    if (!ws.exists(t.file)) continue;
    ws.select_free();
    try {
      ws.open_table(t.file);
    } catch (const table::TableError& e) {
      out.push_back({t.file, table_fault_text(e)});
    }
    if (!ws.alias().empty()) ws.close_area();
  }
  return out;
}

std::vector<Finding> check_learning_ground(table::Workspace& ws, long long sent_size) {
  std::vector<Finding> out = check_counts_and_store(ws, sent_size);
  // A count the store check refused leaves the walks below reading records
  // beyond the table; that finding is enough.
  if (!out.empty()) return out;
  add_chain_faults(ws, out);
  for (Finding& f : stray_reference_findings(ws)) out.push_back(std::move(f));
  return out;
}

}  // namespace vorna
