// Choosing the answer sentence and reading it for the window.
#pragma once

#include <string>
#include <string_view>

#include "base/context.h"
#include "base/sentence_store.h"  // sentence_for_window

namespace vorna {

// The spoken part of a stored sentence: the text before the first "/" (kept
// as is, possibly empty), or the whole text without trailing blanks when it
// holds no "/". Bytes in, bytes out: works in either code page.
std::string FSLASH(std::string_view PSENT);

// Whether sentence `number` may be said: it is not forgotten, has something
// to say and holds no word of the stop list. Read from the base each time, so
// a sentence another copy has just forgotten is never said.
bool sayable(Context& c, long number);
// Records that VORNA says the stored sentence whose window text is `words`
// (its spoken part, by twin_key, into st.said).
void note_said(ProgramState& st, std::string_view words);

// Whether a text ends as a sentence does: in ".", "!" or "?".
bool ends_a_sentence(std::string_view s);

// The number of the runner-up of the last maximum search (PIBLMAX/PIMAX),
// 0 when none is known.
long runner_up(const ProgramState& st);

// Chooses the sentence of greatest weight (FSENTMAX; on none in range, a
// clock-driven search for one of weight 0 or more), passing over any whose
// spoken part is the person's phrase (st.SENTIN) word for word, after
// upper-casing and folding blanks and final punctuation, and any that is not
// sayable or whose spoken part VORNA has already said in this run (st.said,
// by twin_key: an old base may hold a sentence twice) (both taken out of play
// for the run); takes it out of play,
// counts one more use of it (count_use), records its number in st.last_answer (0 when nothing
// could be said), and returns FSLASH of its body, trimmed, with "." added
// unless it ends in ".", "!" or "?" (an empty body gives "."). CP1251.
// REQUIRES: st.LASTNAC > 0 (OTVETVORNA answers an empty base itself).
std::string OTVET(Context& c);

// The alternative answer: the runner-up of the last maximum search
// (PIBLMAX/PIMAX), as " Vorna: " + FSLASH of its body, in the VIVEKR form the
// pane takes as is. Empty when no runner-up is known or it is not sayable. The runner-up is neither
// excluded nor counted, but noted as said.
std::string VAROTV(Context& c);

}  // namespace vorna
