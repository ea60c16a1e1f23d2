#include "exchange/scratch_area.h"

namespace vorna::exchange {

ScratchArea::ScratchArea(table::Workspace& ws, std::string_view file, bool exclusive)
    : ws_(ws), caller_(ws, table::KeepSelection::kAndExclusive) {
  ws_.select_free();
  area_ = ws_.current_area();
  ws_.set_exclusive(exclusive);
  // A failed open leaves the area empty; the caller's selection comes back
  // as the guard goes with this half-made object.
  ws_.open_table(file);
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
  caller_.restore();
}

}  // namespace vorna::exchange
