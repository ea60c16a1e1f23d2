// Running the real `vorna` from an end-to-end test and reading what it left:
// one way for every test of this folder, so they agree on how the program is
// started (through the shell, from a folder, input and output in files there).
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vorna::e2e {

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Outcome {
  int status;
  std::string out, err;
};

// Runs `env ENVIRONMENT vorna ARGUMENTS` in `folder` (both already
// shell-quoted; ENVIRONMENT may end with a command that starts the program,
// such as setpriv), standard input from `input`.
inline Outcome run_vorna(const std::filesystem::path& folder, const std::string& environment,
                         const std::string& arguments, const std::string& input) {
  std::ofstream(folder / "stdin.txt", std::ios::binary) << input;
  const std::string command = "cd '" + folder.string() + "' && env " + environment + " '" + VORNA_EXECUTABLE +
                              "' " + arguments + " <stdin.txt >stdout.txt 2>stderr.txt";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_file(folder / "stdout.txt"),
          read_file(folder / "stderr.txt")};
}

}  // namespace vorna::e2e
