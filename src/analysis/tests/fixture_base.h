// A small knowledge base for the analysis tests, built through the table
// layer in a temporary folder: the word list, triad, homonym, ending,
// reference and pair tables with their indexes, opened in the orders the
// analysis expects (TRIAD: WORDA then the plain WORDB; PARW: WORD1 then
// WORD2). Rows are written in UTF-8 and stored as CP866; triad word B is
// stored scrambled, as in a real base.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "analysis/analysis_state.h"
#include "base/context.h"
#include "base/program_state.h"
#include "table/posix_env.h"
#include "table/tests/temp_folder.h"
#include "table/workspace.h"
#include "ui/scripted/scripted_front_end.h"

namespace vorna::testing {

struct WordlRow { std::string word; long len; };
struct TriadRow { std::string a, relation, b; };
struct OkonRow { std::string ok, typ, pad, rod, chi; long bonus; };
struct ParwRow { std::string word1, word2, worda, wordb; };

struct FixtureRows {
  std::vector<WordlRow> wordl{};
  std::vector<TriadRow> triad{};
  std::vector<std::string> omon{};
  std::vector<OkonRow> okon{};
  std::vector<std::string> ref{};
  std::vector<ParwRow> parw{};
};

class FixtureBase {
 public:
  explicit FixtureBase(const FixtureRows& rows = {});
  ~FixtureBase();
  FixtureBase(const FixtureBase&) = delete;
  FixtureBase& operator=(const FixtureBase&) = delete;

  Context& context() { return context_; }
  ProgramState& state() { return state_; }
  // Records every box; answers questions from its queue, Yes once it is empty.
  ui::ScriptedFrontEnd& port() { return port_; }
  table::Workspace& ws() { return ws_; }

 private:
  table::testing::TempFolder folder_;
  table::PosixEnv env_;
  ProgramState state_;
  ui::ScriptedFrontEnd port_;
  table::Workspace ws_;
  Context context_;
};

// UTF-8 test text as the CP866 bytes the analysis works on.
std::string cp866(std::string_view utf8);

}  // namespace vorna::testing
