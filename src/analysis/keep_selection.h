// Puts the caller's selected work area back when a lookup that selects its
// own table is done, on every path out of it.
#pragma once

#include "table/workspace.h"

namespace vorna::analysis_detail {

class KeepSelection {
 public:
  explicit KeepSelection(table::Workspace& ws) : ws_(ws), area_(ws.current_area()) {}
  ~KeepSelection() { ws_.select_area(area_); }
  KeepSelection(const KeepSelection&) = delete;
  KeepSelection& operator=(const KeepSelection&) = delete;

 private:
  table::Workspace& ws_;
  int area_;
};

}  // namespace vorna::analysis_detail
