#include "base/settings_record.h"

#include "base/knowledge_base.h"
#include "table/keep_selection.h"
#include "text/codepage.h"

namespace vorna {

using text::operator""_866;

long export_mark(table::Workspace& ws) { return static_cast<long>(ws.num_of("CONST", "KOLSENT1")); }

void move_export_mark(Context& c, long last) {
  table::KeepSelection keep(c.ws);
  OPENF(c, "CONST.DIA");
  // A refused lock leaves KOLSENT1 where it was: the same sentences go out
  // again with the next export, which is better than losing them.
  if (RLOCK_WAIT(c)) {
    c.ws.put("KOLSENT1", table::Number{last});
    c.ws.unlock();
  }
}

bool write_import_counters(Context& c, long n) {
  table::KeepSelection keep(c.ws);
  OPENF(c, "CONST.DIA");
  const bool locked = RLOCK_WAIT(c);
  if (locked) {
    c.ws.put("KODERT", table::Number{1});
    // The mark counts this base's sentences, an import's n counts the lines or
    // records it read: set back, the next export would send again every
    // sentence between the two.
    if (table::Number{n} > c.ws.num("KOLSENT1")) c.ws.put("KOLSENT1", table::Number{n});
    c.ws.put("KM", table::Number{n} + 200);
    c.ws.unlock();
  }
  return locked;
}

std::string stored_kod(table::Workspace& ws) {
  ws.select("CONST");
  return ws.str("KOD");
}

void mark_in_use(Context& c) {
  c.ws.select("CONST");
  if (RLOCK_WAIT(c)) {
    c.ws.put("IZANJAT", "Д"_866);
    c.ws.unlock();
  }
}

}  // namespace vorna
