// The starter knowledge base: what a new user talks to on the first run.
// Its sources are UTF-8 text under data/starter/, built into the executable;
// writing it goes through the program's own table layer and its own
// text-import learning path, so every starter sentence has its references.
#pragma once

#include <filesystem>

#include "table/env.h"
#include "starter/starter_content.h"
#include "ui/port.h"

namespace vorna {

// A folder that already holds a base, or a file of one, is refused: nothing
// is written there. error() says why (UTF-8, Russian), file() names the file.
class NewBaseRefused : public table::TableError {
 public:
  using table::TableError::TableError;
};

// Writes a fresh starter base into `folder` (created when missing). Refuses a
// folder that already holds a base (throws NewBaseRefused).
// Progress of the sentence learning goes to `ui`.
void write_starter_base(table::Env& env, const std::filesystem::path& folder, ui::Port& ui);

// The same with any content (the tests use small ones).
//
// The base is made in a hidden folder inside `folder` and its files are moved
// into `folder` only when it is complete, CONST.DIA (the file that marks a
// folder as holding a base) last: a run that fails or is killed half-way
// leaves no half-made base that a later run would take for a whole one.
// On a failure the hidden folder and whatever was moved are removed again.
// After a success the hidden folders that killed runs left (staging_folders.h)
// are removed too.
//
// In order: the content's tables are written and indexed
// (write_content_tables); then every sentence is learned through
// the text-import path (learn_text_line), as an import of FRAZ.TXT would;
// then KOLSENT1 = the number of stored sentences (the starter sentences are
// not new for the export) and IZANJAT blank (not in use).
// Throws NewBaseRefused for a refused folder, TableError for table-layer failures, and
// std::runtime_error naming the sentence's source line when a sentence is not
// stored (content that the build checks should already have refused).
void write_starter_base(table::Env& env, const std::filesystem::path& folder, ui::Port& ui,
                        const StarterContent& content);

// The tables that come with a content, written and indexed into `folder`,
// which must hold an empty base (create_empty_base): the word tables, the
// triads (WORDB scrambled by KODERTR), the word pairs, SAMOOB, KONDIAL and the
// CONST settings (content over the defaults). No sentence is learned.
// write_starter_base does this first; the content checker does only this.
// Throws TableError.
void write_content_tables(table::Env& env, const std::filesystem::path& folder, const StarterContent& content);

}  // namespace vorna
