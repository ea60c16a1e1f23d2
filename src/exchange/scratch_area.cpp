#include "exchange/scratch_area.h"

namespace vorna::exchange {

ScratchArea::ScratchArea(table::Workspace& ws, std::string_view file, bool exclusive)
    : ws_(ws), caller_area_(ws.current_area()), area_(0), caller_exclusive_(ws.exclusive()) {
  ws_.select_free();
  area_ = ws_.current_area();
  ws_.set_exclusive(exclusive);
  try {
    ws_.open_table(file);
  } catch (...) {
    restore();
    throw;
  }
  open_ = !ws_.alias().empty();
}

ScratchArea::~ScratchArea() { close(); }

bool ScratchArea::opened() const { return open_; }

void ScratchArea::close() {
  if (area_ == 0) return;
  ws_.select_area(area_);
  ws_.close_area();
  area_ = 0;
  open_ = false;
  restore();
}

void ScratchArea::restore() {
  ws_.set_exclusive(caller_exclusive_);
  ws_.select_area(caller_area_);
}

}  // namespace vorna::exchange
