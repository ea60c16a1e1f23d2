// Endings, phrase gender and homonyms.
#pragma once

#include <string>
#include <string_view>

#include "base/program_state.h"
#include "table/workspace.h"

namespace vorna {

// Ending class (TYP+PAD+ROD+CHI at their stored widths) and bonus of the
// longest listed ending of the word; "СУ" and 0 when none. Leaves OKON
// selected on a match, restores the selection otherwise.
void OKON(table::Workspace& ws, std::string_view word, std::string& cls, long& bonus);
// "1М", "1Ж", "2М", "2Ж" or "00" (CP866).
std::string POLFRAZ(const ProgramState& st, std::string_view phrase);
// True when OMON lists the stem as a homonym. Restores the selection.
bool FOMON(table::Workspace& ws, const ProgramState& st, std::string_view stem, int LMIN, int LMAX);

}  // namespace vorna
