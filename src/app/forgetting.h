// Forgetting, from the "Режимы" menu: the person takes back the last phrase
// they taught in this run, or takes VORNA's last answer out of use. Each asks
// first (a yes/no question that shows the sentence) and then says what came
// of it; nothing is forgotten without a Yes.
//
// REQUIRES: the base is open for a conversation (start-up has run).
#pragma once

#include "base/context.h"

namespace vorna::app {

// The last sentence of st.taught that is still remembered (those forgotten
// meanwhile, here or by another copy, are passed over and dropped). Once
// forgotten it leaves st.taught, so a second call takes back the one before.
void forget_taught(Context& c);

// The sentence of st.last_answer; st.last_answer is 0 afterwards whatever the
// person answers, so the same answer is not offered twice.
void forget_answer(Context& c);

}  // namespace vorna::app
