#include "base/remind.h"

#include <string_view>
#include <utility>
#include <vector>

#include "base/knowledge_base.h"
#include "scramble/scrambler.h"
#include "table/keep_selection.h"

namespace vorna {
namespace {

// The rebuild, table by table; the pairs are reopened both, in order, because
// creating an index leaves it the only one open.
struct Rebuild {
  const char* table;
  std::vector<std::pair<const char*, const char*>> indexes;  // file, key expression
};

}  // namespace

table::KeyFunction triad_b_key() {
  return [](const table::RecordView& r) { return scramble::KODERTR(r.field("WORDB"), r.width("WORDB")); };
}

void register_base_key_functions(table::Workspace& ws) { ws.register_key_function("KODERTR()", triad_b_key()); }

void REMIND(Context& c) {
  table::Workspace& ws = c.ws;
  register_base_key_functions(ws);
  table::KeepSelection keep(ws);

  // SAMOOB is open only when the base was not in use at start-up; an open the
  // user gave up leaves it closed, and then there is nothing to index.
  const bool with_samoob = c.st.IRAZRSAM && ws.area_of("SAMOOB") != 0;
  const std::vector<Rebuild> all = {
      {"WORDL", {{"WORDLW.NTX", "WORD"}}},
      {"TRIAD", {{"TRIADA.NTX", "WORDA"}, {"TRIADB.NTX", "KODERTR()"}}},
      {"OKON", {{"OKONOK.NTX", "OK"}}},
      {"REF", {{"REFW.NTX", "WORD"}}},
      {"PRIST", {{"PRIST.NTX", "PRIST"}}},
      {"SAMOOB", {{"SAMOOBW.NTX", "WORD"}}},
      {"PARW", {{"PARW1.NTX", "WORD1"}, {"PARW2.NTX", "WORD2"}}},
      {"OMON", {{"OMONW.NTX", "WORD"}}},
  };
  std::vector<const Rebuild*> steps;
  for (const Rebuild& step : all)
    if (with_samoob || std::string_view(step.table) != "SAMOOB") steps.push_back(&step);

  const long total = static_cast<long>(steps.size());
  long done = 0;
  for (const Rebuild* step_ptr : steps) {
    const Rebuild& step = *step_ptr;
    ws.select(step.table);
    ws.go_to(1);
    for (const auto& [file, key] : step.indexes) ws.create_index(file, key);
    if (step.indexes.size() > 1) {
      ws.clear_indexes();
      for (const auto& [file, key] : step.indexes) ws.open_index(file);
    }
    c.ui.progress(++done, total);
  }

  ws.select("NSENT");
  const auto count = static_cast<table::Number>(ws.reccount());
  ws.select("CONST");
  if (RLOCK_WAIT(c)) ws.put("LASTSENT", count);
  ws.unlock();
}

}  // namespace vorna
