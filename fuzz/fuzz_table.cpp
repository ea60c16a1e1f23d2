// Fuzzes the dBASE III reader: the input is a whole table file. Opening it
// must either fail with a TableError or give a table every record and field
// of which can be read, walked and written without a crash. An index built
// over it without an error is one the consistency checker finds sound.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "table/index_checker.h"
#include "table/workspace.h"
#include "fuzz/memory_env.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorna::fuzzing::MemoryEnv env;
  env.put("/f/T.DIA", data, size);
  vorna::table::Workspace ws(env, "/f");
  ws.set_exclusive((size & 1) != 0);
  try {
    ws.open_table("T.DIA");
    if (ws.alias().empty()) return 0;
    const auto fields = ws.fields();
    int steps = 0;
    for (ws.go_top(); !ws.eof() && steps < 64; ws.skip(1), ++steps) {
      for (const auto& f : fields) {
        (void)ws.str(f.name);
        (void)ws.num(f.name);
      }
      (void)ws.deleted();
    }
    ws.go_bottom();
    ws.skip(-3);
    ws.go_to(ws.reccount() / 2);
    if (!fields.empty() && ws.rlock() && !ws.eof()) {
      if (fields[0].type == 'N') ws.put(fields[0].name, vorna::table::Number{1}); else ws.put(fields[0].name, "x");
    }
    ws.append_blank();
    ws.unlock();
    if (!fields.empty() && fields[0].width <= 256) {
      ws.create_index("T.NTX", fields[0].name);
      ws.seek("A");
      ws.skip(1);
      ws.close_all();
      const auto faults = vorna::table::check_index(env, "/f/T.NTX", "/f/T.DIA");
      if (!faults.empty()) {
        std::fprintf(stderr, "an index built without an error is not sound: %s\n", faults.front().c_str());
        std::abort();
      }
    }
  } catch (const vorna::table::TableError&) {
  }
  return 0;
}
