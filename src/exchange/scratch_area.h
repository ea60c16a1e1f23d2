// A table opened for one job in a free work area and closed again when the job
// is done, whatever way it ends; the caller's current area and exclusive
// setting are put back.
#pragma once

#include <string_view>

#include "table/keep_selection.h"
#include "table/workspace.h"

namespace vorna::exchange {

class ScratchArea {
 public:
  // Opens `file` shared, or exclusively when `exclusive`. Throws TableError as
  // open_table does; a sharing violation leaves the area empty (opened() false).
  ScratchArea(table::Workspace& ws, std::string_view file, bool exclusive);
  ~ScratchArea();
  ScratchArea(const ScratchArea&) = delete;
  ScratchArea& operator=(const ScratchArea&) = delete;

  bool opened() const;
  // Closes the table now (before reading its file as bytes, say).
  void close();

 private:
  table::Workspace& ws_;
  table::KeepSelection caller_;  // area and exclusive setting, put back at close()
  int area_ = 0;
  bool open_ = false;
};

}  // namespace vorna::exchange
