// The dialogue engine: one turn of the conversation (OTVETVORNA) and the
// analysis and learning of one sentence (DIFSENT).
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

// Analysis and learning of one sentence.
//   SENTIN: CP866 upper case, trimmed by the caller.
//   IOTV:   direction mark, "ВХ"_866 (user or imported phrase) or "ВЫХ"_866
//           (the program's own phrase, never learned).
// Reads st.IDIAL (the ending step, the short-phrase warning and the masculine
// first-person rule run in conversation mode only) and st.SENTINMAL, the body
// stored when the phrase is learned: callers set it (OTVETVORNA does; the
// imports set it to the phrase as read). Sets st.IDOB and st.POLCHEL; st.IOTV is left
// as it was (the mark of this analysis is its own).
// Learning needs 13+ characters in conversation mode, no masculine first
// person, and st.sent_writable; the body is scrambled when KOD is "ZAKOD".
// Every stem of the word array then weights the stored sentences (PREF1).
// `out`, when given, receives the analysis state (word array, LASTSENT).
// Always true.
// The base is full (kSentenceCeiling sentences) and a phrase that would be
// learned is not stored: a.refusal says kBaseFull, and in conversation mode
// the user is told once a run (base_full_message()).
const std::string& base_full_message();  // CP1251
// A phrase holding a word of the stop list (st.stop_list) is not stored:
// a.refusal says kStopWord, and in conversation mode the user is told at
// every such phrase (stop_word_message()).
const std::string& stop_word_message();  // CP1251

bool DIFSENT(Context& c, std::string_view SENTIN, std::string_view IOTV,
             AnalysisState* out = nullptr);

}  // namespace vorna
