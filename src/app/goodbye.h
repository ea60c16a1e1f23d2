// The end of the conversation (KONDIAL): a thank-you matched to the length of
// the conversation with a farewell phrase from KONDIAL.DIA (or a reproach when
// nothing was said), the contact lines that are set, a reminder to send the
// export when many sentences were learned since the last one, the author line
// and the date; then every table is closed and the last box shown.
//
// Changes nothing in the base (the in-use mark stays set). Every draw reads
// the clock of c.env at the moment of the draw.
#pragma once

#include "app/personal_lines.h"
#include "base/context.h"

namespace vorna::app {

// REQUIRES: the base is open for a conversation. Leaves every table closed
// and SENT closed; the caller ends the program afterwards.
// A missing KONDIAL.DIA, or one the user gives up waiting for, adds no
// farewell phrase; the goodbye goes on.
void KONDIAL(Context& c, const PersonalLines& lines);

// Appends `text` to the pane in lines of at most 78 characters and gives the
// pane the focus (VIVEKR of the conversation window).
bool VIVEKR(ui::Port& ui, std::string_view text);

}  // namespace vorna::app
