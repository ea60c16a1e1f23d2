// The whole check of a base folder (`vorna --check`): every table opened
// shared and read, every index against its table (the index checker), the
// sentence store and the tables' counts (store_check.h), the reference
// chains (reference_chains.h), index files a rebuild left half-written, and
// the hidden folders of killed new-base runs. Reads only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/sentence_store.h"  // kSentenceCeiling
#include "base/store_check.h"
#include "table/env.h"

namespace vorna {

struct CheckReport {
  std::vector<Finding> findings;  // faults: the base is not sound
  std::vector<std::string> notes;  // CP1251, facts that are no fault (how full the base is)
  bool sound() const { return findings.empty(); }
};

// A table another copy holds exclusively cannot be read: it is a finding
// ("busy"), since nothing was checked.
CheckReport check_base(table::Env& env, const std::filesystem::path& folder);

// The report as the user reads it (UTF-8): one line a finding, "FILE: fault",
// then the notes, then the verdict.
// After a repair (`after_repair`), faults left are those the repair cannot
// mend: the verdict says so instead of pointing to the repair again.
std::string check_report_text(const CheckReport& report, const std::filesystem::path& folder,
                              bool after_repair = false);

}  // namespace vorna
