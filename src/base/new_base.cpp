#include "base/new_base.h"

#include <system_error>
#include <vector>

#include "base/folder_making.h"
#include "base/remind.h"
#include "base/schema.h"
#include "table/create_table.h"
#include "table/workspace.h"

namespace vorna {
namespace {

// Every data file of a base (tables and SENT); index files are derived data.
std::vector<std::string> data_files() {
  std::vector<std::string> files;
  for (const TableLayout& t : base_tables()) files.push_back(t.file);
  files.push_back("SENT");
  return files;
}

void write_files(table::Env& env, const std::filesystem::path& folder) {
  // CONST.DIA goes last: it is what marks a folder as holding a base.
  for (const TableLayout& t : base_tables())
    if (t.file != "CONST.DIA") table::create_table(env, folder / t.file, t.fields);
  env.open(folder / "SENT", table::OpenMode::kCreate);

  {
    table::Workspace ws(env, folder);
    register_base_key_functions(ws);
    ws.set_exclusive(true);
    for (const IndexLayout& ix : base_indexes()) {
      if (ws.area_of(ix.table) == 0) {
        ws.select_free();
        ws.open_table(ix.table + ".DIA");
      } else {
        ws.select(ix.table);
      }
      ws.create_index(ix.file, ix.expression);
    }
  }

  for (const TableLayout& t : base_tables())
    if (t.file == "CONST.DIA") table::create_table(env, folder / t.file, t.fields);
  table::Workspace ws(env, folder);
  ws.set_exclusive(true);
  ws.open_table("CONST.DIA");
  ws.append_blank();
  ws.unlock();
  write_const_settings(ws, const_defaults());
}

}  // namespace

void create_empty_base(table::Env& env, const std::filesystem::path& folder) {
  const std::filesystem::path const_file = folder / "CONST.DIA";
  if (env.exists(const_file))
    throw table::TableError("в папке уже есть база знаний", const_file.string());
  // A table or SENT without CONST.DIA is most likely a damaged base: refuse
  // rather than overwrite what may be someone's sentences.
  for (const std::string& f : data_files())
    if (env.exists(folder / f))
      throw table::TableError("в папке уже есть файл базы знаний, он был бы перезаписан", (folder / f).string());

  make_base_folder(env, folder);

  try {
    write_files(env, folder);
  } catch (...) {
    // Leave no half-made base behind: the same call can then be repeated.
    for (const std::string& f : data_files()) env.remove(folder / f);
    for (const IndexLayout& ix : base_indexes()) env.remove(folder / ix.file);
    throw;
  }
}

}  // namespace vorna
