// The dialogue engine: one turn of the conversation (OTVETVORNA); the
// analysis and learning of one sentence (DIFSENT) has a header of its own,
// engine/sentence_analysis.h, included here.
//
// A turn, in order: one pseudo-random sentence of the first nine tenths of the
// base is taken out of play; the user's phrase is analysed and learned with the
// old turn factor; the turn factor ISENT grows by ISHSENT; the sentence of
// greatest weight is chosen, taken out of play and counted (KOLISP, at most 9);
// the chosen sentence is analysed as the program's own phrase with the new
// turn factor, so the next answer follows the topic of both.
//
// Owns no state of its own: everything lasting lives in the program state
// (weights, ISENT, NOMFR, POLCHEL, the runner-up PIBLMAX/PIMAX) or in the base.
// Every draw of chance comes from c.env.now(), so tests fix it with an Env.
//
// REQUIRES: the base is open for a conversation (OPENALL): the tables NSENT,
// REF, REFC, PRIST, PARW, TRIAD, WORDL, OKON and OMON are open with their
// indexes, st.IFSENT is the open SENT file, st.KOLF is the slot count of REFC,
// and the weight table was sized for st.LASTNAC sentences.
// One thread; table-layer failures other than sharing conflicts propagate as
// table::TableError.
#pragma once

#include <string>
#include <string_view>

#include "analysis/analysis_state.h"
#include "base/context.h"
#include "engine/answer.h"
#include "engine/greeting.h"
#include "engine/reference_weighting.h"
#include "engine/sentence_analysis.h"

namespace vorna {

// The text with which start-up asks for the opening answer
// ("ДАЙ ПЕРВУЮ ФРАЗУ, VORNA!", CP866). OTVETVORNA recognises a phrase that
// begins with it.
const std::string& opening_request();

// What the turn shows for one call of OTVETVORNA (CP1251).
struct Answer {
  enum class Form {
    // `text` is an answer line beginning "VORNA: ": the turn cleans it (FEE),
    // wraps it (PERENOSF) and appends it after CR LF, as for any answer.
    kLine,
    // Gender-variant answer: `text` is the alternative answer already broken
    // into lines by VIVEKR (every line led by CR LF). The turn appends it
    // exactly as is, once, and appends no answer line of its own.
    kWrapped,
  };
  std::string text;
  Form form = Form::kLine;
};

// The answer when the base held no sentence at start-up (LASTNAC = 0):
// nothing can be answered, so the program says so in a line of its own.
// The user's phrase is still analysed and learned.
const std::string& empty_base_answer();  // "VORNA: Я пока ничего не знаю. Научите меня!"

// One turn. PDIAL is the user's phrase, CP866 upper case, exactly as it is to
// be stored (it becomes SENTIN and SENTINMAL), or the opening request.
// Opening request: the opening phrase is analysed as the program's own and the
// greeting line of NACDIAL is returned (always Form::kLine); NOMFR and ISENT
// stay. User phrase: NOMFR += 1, the phrase is analysed and learned, ISENT +=
// ISHSENT, the answer is chosen. When POLFRAZ of the phrase addresses the
// other gender than POLCHEL ("2М" to a woman, "2Ж" to a man) and a runner-up
// is known, the runner-up is shown instead (Form::kWrapped); with no runner-up
// the ordinary line is returned, so the pane never gets an empty answer.
// Sets the wait cursor while it works and the arrow cursor after a user turn.
Answer OTVETVORNA(Context& c, std::string_view PDIAL);

}  // namespace vorna
