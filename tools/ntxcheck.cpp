// ntxcheck: the index consistency checker on one NTX file and its table.
//
//   ntxcheck INDEX.NTX TABLE.DIA
//
// Prints each fault on its own line and exits 1 when there is any, 0 when
// the index is sound, 2 when it was called wrongly. The knowledge base's
// computed key (the triad index, "KODERTR()") is recomputed like any field key.
// Reads only: run it while no copy of the program writes to these files.
#include <cstdio>
#include <cstring>

#include "base/remind.h"
#include "table/index_checker.h"
#include "table/posix_env.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "--help") == 0) {
    std::fprintf(stderr, "usage: ntxcheck INDEX.NTX TABLE.DIA\n");
    return 2;
  }
  vorna::table::PosixEnv env;
  const vorna::table::KeyFunctions functions{{"KODERTR()", vorna::triad_b_key()}};
  const auto faults = vorna::table::check_index(env, argv[1], argv[2], functions);
  for (const auto& f : faults) std::printf("%s: %s\n", argv[1], f.c_str());
  if (faults.empty()) std::printf("%s: sound\n", argv[1]);
  return faults.empty() ? 0 : 1;
}
