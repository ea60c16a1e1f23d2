// Fuzzes the NTX reader and the B-tree edits: the input is a whole index
// file, laid over a sound table whose key field K has the width the index
// header asks for. Every operation must either work or fail with a
// TableError: no crash, no endless descent, no write outside the file.
// The reader and the consistency checker must agree: an index the checker
// finds sound is never refused, and the edits leave it sound.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "table/create_table.h"
#include "table/index_checker.h"
#include "table/workspace.h"
#include "fuzz/memory_env.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace t = vorna::table;
  vorna::fuzzing::MemoryEnv env;
  unsigned width = size >= 16 ? (data[14] | data[15] << 8) : 10;
  if (width == 0 || width > 255) width = 10;
  t::Workspace ws(env, "/f");
  ws.set_exclusive(true);
  t::create_table(env, "/f/T.DIA", {{"K", 'C', width, 0}});
  ws.open_table("T.DIA");
  for (int i = 0; i < 40; ++i) {
    ws.append_blank();
    ws.put("K", std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i));
  }
  ws.close_all();
  env.put("/f/T.NTX", data, size);
  const bool sound = t::check_index(env, "/f/T.NTX", "/f/T.DIA").empty();
  ws.set_exclusive((size & 1) != 0);
  bool refused = false;
  try {
    ws.open_table("T.DIA");
    ws.open_index("T.NTX");
    int steps = 0;
    for (ws.go_top(); !ws.eof() && steps < 100; ws.skip(1), ++steps) (void)ws.str("K");
    steps = 0;
    for (ws.go_bottom(); !ws.bof() && steps < 100; ws.skip(-1), ++steps) {
    }
    for (const char* key : {"", "A", "M1", "Z", "\xff"}) ws.seek(key);
    ws.go_to(3);
    if (ws.rlock()) ws.put("K", "NEW");
    ws.unlock();
    for (int i = 0; i < 20; ++i) {
      ws.append_blank();
      ws.put("K", std::to_string(i * 7919 % 100));
    }
    ws.unlock();
    ws.seek("5");
  } catch (const t::TableError& e) {
    refused = true;
    if (sound) {
      std::fprintf(stderr, "the checker found the index sound, the reader refused it: %s\n", e.what());
      std::abort();
    }
  }
  try {
    ws.close_all();
  } catch (const t::TableError&) {
    refused = true;
  }
  const auto faults = t::check_index(env, "/f/T.NTX", "/f/T.DIA");
  if (sound && !refused && !faults.empty()) {
    std::fprintf(stderr, "a sound index edited without an error is no longer sound: %s\n", faults.front().c_str());
    std::abort();
  }
  return 0;
}
