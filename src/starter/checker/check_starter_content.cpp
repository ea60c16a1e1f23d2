// vorna_starter_check DATA_FOLDER [--report]
//
// Checks the starter content (data/starter/) with the build's parser and the
// content's own rules (content_check.h), its words judged by the program's
// own routines. Prints the warnings, the sizes of the content, with --report
// the topic sizes and the stem report, and every fault as
// "<folder>/<file>:<line>: <what>". Exit status 0 when there is no fault,
// 1 when there is one, 2 on a wrong command line.
#include <cstring>
#include <filesystem>
#include <iostream>

#include "starter/content_check.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const bool report = argc == 3 && std::strcmp(argv[2], "--report") == 0;
  if (argc != 2 && !report) {
    std::cerr << "usage: vorna_starter_check DATA_FOLDER [--report]\n";
    return 2;
  }
  const fs::path folder = argv[1];
  if (!fs::is_directory(folder)) {
    std::cerr << "vorna_starter_check: " << folder.string() << " is not a folder\n";
    return 2;
  }

  const vorna::ContentCheck check =
      vorna::check_starter_content(vorna::read_content_folder(folder), vorna::ContentRules{}, report);
  for (const std::string& w : check.warnings) std::cout << (folder / w).string() << '\n';
  for (const std::string& line : check.summary) std::cout << line << '\n';
  std::cout << check.report;
  for (const std::string& f : check.faults) std::cout << (folder / f).string() << '\n';
  if (!check.faults.empty()) {
    std::cout << check.faults.size() << " fault(s) in the starter content\n";
    return 1;
  }
  std::cout << "all checks passed\n";
  return 0;
}
