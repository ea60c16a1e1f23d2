// The review of a merge's new sentences as a Win32 dialog: the summary
// above, then the sentences in a virtual list (only the rows in view are
// drawn, so thousands scroll at once), each with a check box and the archive
// it came from. Space or a click on the box toggles a row, Enter learns the
// checked ones, Escape cancels.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "ui/port.h"

namespace vorna::ui::win32 {

// One flag a sentence, true for those to learn (all are checked at first);
// nothing when the user cancels. Modal to `owner` when there is one.
std::optional<std::vector<bool>> review_in_window(HWND owner, const SentenceReview& review);

}  // namespace vorna::ui::win32
