/*
 * Builds six tables in a temporary folder through one shared routine, so that analysis code runs
 * against real files and indexes. The constructor first sets the workspace modes and registers the
 * key function, since a later index depends on it, then fills the tables from the given rows and
 * leaves them open. It then sizes the pair marks in the program state to match the pair rows. The
 * context ties workspace, state, port and environment together for the routines under test.
 */
#include "analysis/tests/fixture_base.h"

#include <functional>
#include <stdexcept>

#include "table/create_table.h"
#include "scramble/scrambler.h"
#include "text/codepage.h"

namespace vorna::testing {

namespace {

using table::FieldInfo;

FieldInfo text_field(std::string name, unsigned width) { return {std::move(name), 'C', width, 0}; }
FieldInfo number_field(std::string name, unsigned width) { return {std::move(name), 'N', width, 0}; }

// Position in a list of these becomes the order number: the first is order 1, the second order 2.
struct IndexSpec {
  std::string file, expression;
};

// Creates the table, fills it row by row (the callback writes one row's
// fields into the fresh record), builds its indexes and reopens them in order.
template <class Row>
void build_table(table::Env& env, table::Workspace& ws, const std::string& file,
                 const std::vector<FieldInfo>& fields, const std::vector<Row>& rows,
                 const std::vector<IndexSpec>& indexes,
                 const std::function<void(table::Workspace&, const Row&)>& write_row) {
  table::create_table(env, ws.path_of(file), fields);
  // A free work area for each table keeps the ones built earlier open.
  ws.select_free();
  ws.open_table(file);
  for (const Row& row : rows) {
    if (!ws.append_blank()) throw std::runtime_error("append refused in " + file);
    write_row(ws, row);
  }
  for (const IndexSpec& index : indexes) ws.create_index(index.file, index.expression);
  ws.clear_indexes();
  // Reopening in list order fixes the numbers that set_order() takes, so swapping two entries
  // would break lookups such as PARW order 2.
  for (const IndexSpec& index : indexes) ws.open_index(index.file);
}

}  // namespace

std::string cp866(std::string_view utf8) { return text::utf8_to_cp866(utf8); }

FixtureBase::FixtureBase(const FixtureRows& rows)
    : ws_(env_, folder_.path()), context_{ws_, state_, port_, env_} {
  port_.default_answer = true;
  ws_.set_exclusive(true);
  // A seek that misses then stops at the next greater key instead of the end, which the triad
  // scans' stopping record depends on.
  ws_.set_soft_seek(true);
  // Must precede the TRIAD build, whose second index names this expression. The key is word B
  // unscrambled, so that order sorts and seeks by plain text.
  ws_.register_key_function("KODERTR()", [](const table::RecordView& record) {
    return scramble::KODERTR(record.field("WORDB"), record.width("WORDB"));
  });

  build_table<WordlRow>(env_, ws_, "WORDL.DIA",
                        {text_field("WORD", 20), number_field("LEN", 2), number_field("VES", 3)},
                        rows.wordl, {{"WORDLW.NTX", "WORD"}}, [](auto& ws, const WordlRow& r) {
                          ws.put("WORD", cp866(r.word));
                          ws.put("LEN", static_cast<table::Number>(r.len));
                        });
  build_table<TriadRow>(
      env_, ws_, "TRIAD.DIA",
      {text_field("WORDA", 20), text_field("WORDB", 20), text_field("WORDS", 1)}, rows.triad,
      {{"TRIADA.NTX", "WORDA"}, {"TRIADB.NTX", "KODERTR()"}}, [](auto& ws, const TriadRow& r) {
        ws.put("WORDA", cp866(r.a));
        // The scrambling of triad words is its own inverse.
        ws.put("WORDB", scramble::KODERTR(cp866(r.b), ws.field_width("WORDB")));
        ws.put("WORDS", cp866(r.relation));
      });
  build_table<std::string>(env_, ws_, "OMON.DIA", {text_field("WORD", 20)}, rows.omon,
                           {{"OMONW.NTX", "WORD"}},
                           [](auto& ws, const std::string& w) { ws.put("WORD", cp866(w)); });
  // TYP, PAD, ROD and CHI keep their widths when joined: ПР, И, Ж and an empty CHI read back as
  // "ПРИЖ " with a trailing blank.
  build_table<OkonRow>(env_, ws_, "OKON.DIA",
                       {text_field("OK", 5), text_field("TYP", 2), text_field("PAD", 1),
                        text_field("ROD", 1), text_field("CHI", 1), number_field("IVESOK", 3)},
                       rows.okon, {{"OKONOK.NTX", "OK"}}, [](auto& ws, const OkonRow& r) {
                         ws.put("OK", cp866(r.ok));
                         ws.put("TYP", cp866(r.typ));
                         ws.put("PAD", cp866(r.pad));
                         ws.put("ROD", cp866(r.rod));
                         ws.put("CHI", cp866(r.chi));
                         ws.put("IVESOK", static_cast<table::Number>(r.bonus));
                       });
  build_table<std::string>(env_, ws_, "REF.DIA",
                           {text_field("WORD", 20), text_field("NSENT01", 2),
                            text_field("NSENT02", 2), text_field("NREC", 2)},
                           rows.ref, {{"REFW.NTX", "WORD"}},
                           [](auto& ws, const std::string& w) { ws.put("WORD", cp866(w)); });
  build_table<ParwRow>(env_, ws_, "PARW.DIA",
                       {text_field("WORD1", 20), text_field("WORD2", 20), text_field("WORDA", 20),
                        text_field("WORDB", 20)},
                       rows.parw, {{"PARW1.NTX", "WORD1"}, {"PARW2.NTX", "WORD2"}},
                       [](auto& ws, const ParwRow& r) {
                         ws.put("WORD1", cp866(r.word1));
                         ws.put("WORD2", cp866(r.word2));
                         ws.put("WORDA", cp866(r.worda));
                         ws.put("WORDB", cp866(r.wordb));
                       });
  state_.KPAR = static_cast<long>(rows.parw.size());
  // Marks are indexed by PARW record number, which starts at 1, so slot 0 is spare: two pairs need
  // three slots.
  state_.MPAR.assign(static_cast<std::size_t>(state_.KPAR) + 1, 0);
  ws_.select_area(1);
}

// Runs before the members are destroyed, so folder and environment still exist while the tables
// close.
FixtureBase::~FixtureBase() { ws_.close_all(); }

}  // namespace vorna::testing
