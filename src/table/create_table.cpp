#include "table/create_table.h"

#include "table/dbf_format.h"
#include "table/table_file.h"

namespace vorna::table {

void create_table(Env& env, const std::filesystem::path& path, const std::vector<FieldInfo>& fields) {
  const std::string name = path.string();
  dbf::check_new_fields(fields, name);
  std::vector<std::uint8_t> bytes = dbf::encode_header(fields, 0, env.now());
  bytes.push_back(dbf::kEndOfFile);
  // An existing file is emptied only once no other copy has it open, so a
  // table in use elsewhere is never cut from under that copy.
  const bool replacing = env.exists(path);
  TableFile file(env, path, replacing ? OpenMode::kReadWrite : OpenMode::kCreate);
  if (!take_share_lock(file, true)) throw TableError("таблицу нельзя создать заново: её открыла другая копия VORNA; закройте её и повторите",
                                                   name);
  if (replacing) file.truncate(0);
  file.write_at(0, bytes.data(), bytes.size());
}

}  // namespace vorna::table
