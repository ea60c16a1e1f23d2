// The window's side of the maintainer's merge: picking several archives at
// once, the review of the new sentences in one list with a check box a row,
// and progress with a stop button. Texts are window text (CP1251).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "ui/port.h"

class wxWindow;
class wxProgressDialog;

namespace vorna::ui::wx {

// The toolkit's file dialog, several files at once; none when the user
// cancels.
std::vector<std::filesystem::path> pick_files(wxWindow* parent, const FileRequest& request);

// The review dialog: the summary above, then the sentences in a virtual list
// (only the rows in view are drawn, so thousands scroll at once), each with
// a check box and the archive it came from; Space or a click on the box
// toggles a row, Enter learns the checked ones. Nothing when the user cancels.
std::optional<std::vector<bool>> review_in_window(wxWindow* parent, const SentenceReview& review);

// A progress box with a stop button, made at the first report and gone at
// the last one or once the user stops.
class StoppableProgress {
 public:
  StoppableProgress();
  ~StoppableProgress();
  // False once the user has pressed the stop button.
  bool report(wxWindow* parent, long done, long total);
  void close();

 private:
  std::unique_ptr<wxProgressDialog> box_;
  long total_ = 0;
};

}  // namespace vorna::ui::wx
