// Work in another area, then put the caller's back: the one guard for it.
// The area current when the guard is made is selected again once: at
// restore(), or when the guard goes, on every path out (an exception
// included). With kAndExclusive the exclusive setting (read at each
// open_table) is put back too.
#pragma once

#include "table/workspace.h"

namespace vorna::table {

class KeepSelection {
 public:
  enum Also { kAreaOnly, kAndExclusive };
  explicit KeepSelection(Workspace& ws, Also also = kAreaOnly)
      : ws_(ws), area_(ws.current_area()), exclusive_(ws.exclusive()), also_(also) {}
  ~KeepSelection() { restore(); }
  KeepSelection(const KeepSelection&) = delete;
  KeepSelection& operator=(const KeepSelection&) = delete;

  // Puts the caller's area (and setting) back now; later calls, and the
  // guard's end, do nothing more.
  void restore() {
    if (restored_) return;
    restored_ = true;
    if (also_ == kAndExclusive) ws_.set_exclusive(exclusive_);
    ws_.select_area(area_);
  }

 private:
  Workspace& ws_;
  int area_;
  bool exclusive_;
  Also also_;
  bool restored_ = false;
};

}  // namespace vorna::table
