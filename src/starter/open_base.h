// Opening a base for the engine outside a conversation window: what
// start-up does, as far as the analysis and the answer choice rely on it.
#pragma once

#include "base/context.h"

namespace vorna {

// OPENALL with soft seek on and conversation mode ("Д"), then the program
// state the engine expects: REFC's slot count KOLF, one word-pair mark per
// PARW record, LASTNAC and a weight table for the sentences stored now.
// Marks nothing in CONST and asks for no opening answer.
// REQUIRES: `c.st` fresh and nothing open in `c.ws`.
// Throws TableError naming the folder when an index file is missing (the
// engine needs every index; a conversation would rebuild them first).
void open_base_for_engine(Context& c);

}  // namespace vorna
