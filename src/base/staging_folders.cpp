#include "base/staging_folders.h"

#include <string>
#include <system_error>

#include "base/folder_making.h"
#include "table/table_file.h"
#include "table/workspace.h"

namespace vorna {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPrefix = ".vorna-new-base-";
constexpr const char* kLockFile = "STAGING.LCK";

bool is_staging_name(const fs::path& p) { return p.filename().string().rfind(kPrefix, 0) == 0; }

// Whether a maker holds the folder: its lock file is locked by someone. A
// folder without one is a maker's that never got so far, killed at once.
bool held(table::Env& env, const fs::path& folder) {
  if (!env.exists(folder / kLockFile)) return false;
  try {
    auto f = env.open(folder / kLockFile, table::OpenMode::kReadWrite);
    return !f->lock(0, 1, table::LockKind::kWrite, false);
  } catch (const table::IoError&) {
    return true;  // cannot tell: leave it be
  }
}

}  // namespace

StagingFolder::StagingFolder(table::Env& env, const fs::path& base_folder, long process_id)
    : env_(env), path_(base_folder / (kPrefix + std::to_string(process_id))) {
  make_base_folder(env, base_folder);
  try {
    env_.remove_folder(path_);  // a killed run of the same process number left it
  } catch (const table::IoError&) {
    // Whatever stays is refused below or written over.
  }
  try {
    env_.create_folder(path_);
  } catch (const table::IoError& e) {
    // The staging folder is the program's own business: the message names
    // the folder the user chose.
    throw FolderNotMade("В папку " + base_folder.string() + " нельзя записать базу знаний: " + table::io_fault(e) +
                        ". Укажите другую папку.");
  }
  try {
    lock_ = env_.open(path_ / kLockFile, table::OpenMode::kCreate);
    if (!lock_->lock(0, 1, table::LockKind::kWrite, false))
      throw table::TableError("в эту папку уже записывает новую базу другой запуск VORNA; дождитесь его конца",
                              base_folder.string());
  } catch (const table::IoError& e) {
    throw table::TableError("в папке нельзя начать запись новой базы: " + table::io_fault(e), base_folder.string(),
                            table::TableFault::kSystem);
  }
}

StagingFolder::~StagingFolder() {
  lock_.reset();
  try {
    env_.remove_folder(path_);
  } catch (const table::IoError&) {
    // What stays is stale: the next new base or --repair removes it.
  }
}

std::vector<fs::path> stale_staging_folders(table::Env& env, const fs::path& base_folder) {
  std::vector<fs::path> stale;
  std::vector<fs::path> names;
  try {
    names = env.list_folder(base_folder);
  } catch (const table::IoError&) {
    return stale;  // an unreadable folder holds nothing this program can clear
  }
  for (const fs::path& name : names) {
    const fs::path p = base_folder / name;
    if (is_staging_name(p) && env.kind_of(p) == table::FileKind::kFolder && !held(env, p)) stale.push_back(p);
  }
  return stale;
}

std::vector<fs::path> remove_stale_staging_folders(table::Env& env, const fs::path& base_folder) {
  std::vector<fs::path> removed;
  for (const fs::path& p : stale_staging_folders(env, base_folder)) {
    try {
      env.remove_folder(p);
      removed.push_back(p);
    } catch (const table::IoError&) {
      // Left for the next try; the check names it meanwhile.
    }
  }
  return removed;
}

}  // namespace vorna
