// `vorna --list` and `vorna --export-text`: the stored sentences of a base as
// text a person can read and search, and as a phrase file the text import
// takes back. Both only read the base, so they may run while another copy
// talks on the same folder.
#pragma once

#include <filesystem>
#include <ostream>
#include <string_view>

#include "table/env.h"

namespace vorna::app {

// Prints every sentence numbered `since` or higher, one a line as
// "NUMBER<TAB>TEXT" in UTF-8; a forgotten one shows "[забыта]" for its text.
// A Latin E inside a Russian word (the Ё of bases written by earlier
// versions) is shown as the Cyrillic Е, here and in the text export.
// A summary line (how many were printed and how many of them are forgotten)
// goes to `err`, so the listing itself can be piped. Returns the exit status:
// 0, or 1 with the error (naming the file) on `err`.
int list_sentences(table::Env& env, const std::filesystem::path& folder, long since, std::ostream& out,
                   std::ostream& err);

// Writes every sentence that is not forgotten to `file`, one a line, in UTF-8:
// the form the text import reads. Refuses a `file` that already exists. The
// text is written beside it first and put in its place once whole, so a
// failed export leaves no part of a file behind. Says on `out` how many
// sentences were written and how many forgotten ones were passed over;
// errors (naming the file) on `err`. Returns the exit status.
int export_text(table::Env& env, const std::filesystem::path& folder, const std::filesystem::path& file,
                std::ostream& out, std::ostream& err);

// Writes `bytes` as the new file `file`: beside it first (FILE.part), then
// put in its place, so a failed write leaves no part of a file behind, and
// a file that appeared meanwhile is not replaced. Errors naming the file go
// to `err`. Returns the exit status (0 or 1).
int write_new_file(table::Env& env, const std::filesystem::path& file, std::string_view bytes, std::ostream& err);

}  // namespace vorna::app
