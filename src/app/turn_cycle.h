// The turn cycle of the conversation window: the Enter handler of the input
// box (OTVETCHELPOL), the deferred start on the timer (PTIMER) and the
// scrolling of the transcript pane (SHOWROWCOL).
//
// REQUIRES: the base is open for a conversation (start-up has run).
// Table-layer failures propagate as table::TableError.
#pragma once

#include "base/context.h"
#include "ui/front_end.h"

namespace vorna::app {

// One turn: the typed phrase is refused when blank; otherwise prepared for
// analysis (CONVRB, Latin upper case, CP866), spell-checked (a "No" leaves it
// in the input box and ends the turn), shown as typed, answered, and the
// cleaned answer shown.
void OTVETCHELPOL(Context& c, ui::InputBox& input);

// The phrase as the analysis receives it: CONVRB, Latin a-z to A-Z, CP1251 to
// CP866 letter by letter (Ё/ё have already become the Cyrillic Е).
std::string prepare_phrase(std::string_view typed);

// Timer tick. When the indexes were missing at start-up, the first tick
// rebuilds them and appends the opening answer; every other tick does nothing.
// IESTIND is set before anything else, so a tick that arrives while a box of
// the rebuild is open does nothing.
bool PTIMER(Context& c);

void SHOWROWCOL(ui::Port& ui);

}  // namespace vorna::app
