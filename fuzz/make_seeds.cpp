// Writes starting inputs for the fuzz targets: sound tables and indexes of
// a few shapes, into <folder>/table and <folder>/index.
#include <cstdio>
#include <filesystem>
#include <string>

#include "table/create_table.h"
#include "table/posix_env.h"
#include "table/workspace.h"

// Each pass builds one table and its index in a scratch folder through the same workspace code the
// fuzz targets run, then copies the pair out under a shared running number. Four key widths by
// three record counts give 12 pairs: number 5 is width 10 with 3 records, in both folders.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds FOLDER\n");
    return 2;
  }
  namespace fs = std::filesystem;
  namespace t = vorna::table;
  const fs::path out = argv[1];
  fs::create_directories(out / "table");
  fs::create_directories(out / "index");
  fs::create_directories(out / "work");
  t::PosixEnv env;
  const unsigned widths[] = {1, 10, 100, 250};
  int n = 0;
  for (unsigned w : widths) {
    for (int records : {0, 3, 60}) {
      t::Workspace ws(env, out / "work");
      ws.set_exclusive(true);
      t::create_table(env, out / "work" / "T.DIA", {{"K", 'C', w, 0}, {"N", 'N', 5, 1}});
      ws.open_table("T.DIA");
      for (int i = 0; i < records; ++i) {
        ws.append_blank();
        // The letter wraps after 26 records, so record 27 gets "B27" and key order differs from
        // record order.
        ws.put("K", std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i));
        ws.put("N", t::Number{i});
      }
      ws.create_index("T.NTX", "K");
      ws.close_all();
      const std::string name = std::to_string(++n);
      // Without overwrite_existing, a second run into the same folder would throw here.
      fs::copy_file(out / "work" / "T.DIA", out / "table" / name, fs::copy_options::overwrite_existing);
      fs::copy_file(out / "work" / "T.NTX", out / "index" / name, fs::copy_options::overwrite_existing);
    }
  }
  fs::remove_all(out / "work");
  return 0;
}
