// The hidden folders in which a new base is made before its files are moved
// into the base folder (".vorna-new-base-" and the maker's process number).
//
// A maker holds a lock on the file STAGING.LCK inside its folder for as long
// as it works; the lock goes with the process, so a folder whose lock can be
// taken was left by a run that was killed or failed to clean up: it is stale
// and holds nothing of value.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "table/env.h"

namespace vorna {

// A staging folder in use: created (emptied first; the base folder made
// first when missing) with its lock held until release() or destruction.
// Throws FolderNotMade (folder_making.h), naming the base folder, when either
// cannot be made; TableError when another run holds the staging folder.
class StagingFolder {
 public:
  StagingFolder(table::Env& env, const std::filesystem::path& base_folder, long process_id);
  ~StagingFolder();  // removes the folder and all it still holds
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  table::Env& env_;
  std::filesystem::path path_;
  std::unique_ptr<table::File> lock_;
};

// The staging folders in `base_folder` that no running maker holds.
std::vector<std::filesystem::path> stale_staging_folders(table::Env& env, const std::filesystem::path& base_folder);

// Removes them; returns those removed.
std::vector<std::filesystem::path> remove_stale_staging_folders(table::Env& env,
                                                                const std::filesystem::path& base_folder);

}  // namespace vorna
