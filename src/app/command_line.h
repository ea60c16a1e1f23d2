// The command line of `vorna`.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorna::app {

struct CommandLine {
  enum class Action { kConverse, kNewBase, kHelp, kVersion, kCheck, kRepair, kList, kExportText, kMerge };
  Action action = Action::kConverse;
  bool console = false;                        // --console
  std::optional<std::filesystem::path> base;   // --base DIR
  std::filesystem::path new_base;              // --new-base DIR
  // --check [DIR] / --repair [DIR]: DIR given there (else --base, else the
  // folder a conversation would use).
  std::optional<std::filesystem::path> check_folder;
  long since = 1;                    // --list --since N: from sentence N on
  std::filesystem::path export_file;  // --export-text FILE
  // --merge [ARCHIVE...] with --review FILE, --accept FILE or --accept-all
  // (none of them: the counts only).
  std::vector<std::filesystem::path> archives;
  std::optional<std::filesystem::path> review_file;
  std::optional<std::filesystem::path> accept_file;
  bool accept_all = false;
};

struct ParsedCommandLine {
  std::optional<CommandLine> line;
  std::string error;  // set when `line` is empty: what is wrong, in English
};

// Arguments without the program name. "--base=DIR" is accepted as well.
ParsedCommandLine parse_command_line(const std::vector<std::string>& args);

std::string usage_text();

}  // namespace vorna::app
