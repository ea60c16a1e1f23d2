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

// The Env seam has no folder calls: making, listing and removing folders are
// the file-system steps taken outside it.
StagingFolder::StagingFolder(table::Env& env, const fs::path& base_folder, long process_id)
    : env_(env), path_(base_folder / (kPrefix + std::to_string(process_id))) {
  make_base_folder(base_folder);
  std::error_code ec;
  fs::remove_all(path_, ec);
  ec.clear();
  fs::create_directory(path_, ec);
  // The staging folder is the program's own business: the message names the
  // folder the user chose.
  if (ec)
    throw FolderNotMade("В папку " + base_folder.string() + " нельзя записать базу знаний: " + file_system_fault(ec) +
                        ". Укажите другую папку.");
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
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::vector<fs::path> stale_staging_folders(table::Env& env, const fs::path& base_folder) {
  std::vector<fs::path> stale;
  std::error_code ec;
  for (fs::directory_iterator it(base_folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code dir_ec;
    if (is_staging_name(it->path()) && it->is_directory(dir_ec) && !held(env, it->path())) stale.push_back(it->path());
  }
  return stale;
}

std::vector<fs::path> remove_stale_staging_folders(table::Env& env, const fs::path& base_folder) {
  std::vector<fs::path> removed;
  for (const fs::path& p : stale_staging_folders(env, base_folder)) {
    std::error_code ec;
    fs::remove_all(p, ec);
    if (!ec) removed.push_back(p);
  }
  return removed;
}

}  // namespace vorna
