// Base exchange: the export of the sentences learned since the last export
// (PZIP), the import of another copy's exported sentences (OBED) and the bulk
// import of phrases from the text file FRAZ.TXT (OBEDT).
//
// Each routine is started from the menu with the base open as OPENALL left it.
// It talks to the user only through the ui port, and tells the caller what to
// do next through its result; the caller owns the window and the end of the
// program.
//
// Promises, for every routine:
//  - a damaged or missing input (the exchange pair, FRAZ.TXT) is reported with
//    a message naming the file and the fault before anything is learned; the
//    base is not written and the conversation goes on (Returned); only a read
//    error in the middle of FRAZ.TXT stops a text import part way, keeping
//    the lines learned before it, as any interruption would;
//  - an export that cannot write its archive says so, moves no counter and
//    leaves the sentences to the next export (Returned).
// Table-layer failures of the base itself (TableError) are not caught here.
#pragma once

#include <string>
#include <string_view>

#include "analysis/analysis_state.h"
#include "base/context.h"

namespace vorna {

enum class ExchangeOutcome {
  Cancelled,   // the user declined the opening question; nothing changed
  Returned,    // back to the conversation, the base open as before
  Finished,    // done, the base open as before: the conversation goes on
  EndProgram,  // done: every table is closed; the caller starts the run again or ends
};

struct ExchangeSettings {
  // Named in the message that asks the user to send the archive; empty: not
  // set, and the message asks to give it to whoever keeps the shared base.
  std::string maintainer_email;
};

// Export: the sentences after CONST's KOLSENT1 go into the archive
// SENDME.ZIP (or SENDME01.ZIP ... SENDME99.ZIP, the first free name), which
// holds exactly SENTNEW and NSENTNEW.DIA; forgotten sentences are left out
// (when every new one is forgotten there is nothing to export). KOLSENT1 moves only once the archive
// is written and closed. A finished export leaves the base open (Finished).
ExchangeOutcome PZIP(Context& c, const ExchangeSettings& settings = {});

// Import of the exchange pair NSENTNEW.DIA + SENTNEW from the program's folder:
// every sentence is shown and, when the user accepts it, learned in mode
// kBaseImport. The whole pair is checked before the first sentence is offered.
ExchangeOutcome OBED(Context& c);

// Import of FRAZ.TXT: every line (ended by CR, LF or CR LF, or by the end of
// the file) of more than 10 characters is learned in mode kTextImport, without
// questions. Progress goes to ui.progress(lines done, lines in the file).
ExchangeOutcome OBEDT(Context& c);

// Sets IDIAL to kTextImport for its lifetime and puts the previous value back:
// learn_text_line expects it, so that the analysis skips the ending step, the
// short-phrase warning and the triad search.
class TextImportMode {
 public:
  explicit TextImportMode(ProgramState& st);
  ~TextImportMode();
  TextImportMode(const TextImportMode&) = delete;
  TextImportMode& operator=(const TextImportMode&) = delete;

 private:
  ProgramState& st_;
  DialogueMode previous_;
};

// A line of a text import (window text, CP1251, without its line end) as the
// import prepares it, CP866: a typed phrase (text::typed_phrase) with one
// final "." dropped; a final "..." is the speaker's ellipsis and stays whole.
// The analysis takes it trimmed, and only when text_import_learns says so.
std::string text_import_line(std::string_view line_cp1251);
// Whether the import learns a line so prepared: more than 10 characters once
// trimmed.
bool text_import_learns(std::string_view prepared);

// One line of a text import (window text, CP1251, without its line end):
// prepared (text_import_line) and, when the import learns it, handed trimmed
// to DIFSENT as the user's phrase. Returns whether the line was handed to the analysis (the
// analysis may still decline to store it). REQUIRES: IDIAL is kTextImport
// (TextImportMode) and the base is open. `out`, when given and the line was
// handed over, receives the analysis (LASTSENT, refusal).
bool learn_text_line(Context& c, std::string_view line_cp1251, AnalysisState* out = nullptr);

}  // namespace vorna
