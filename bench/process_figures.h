// What the benchmarks read about their own process: CPU time and resident
// memory (Linux /proc).
#pragma once

#include <time.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace vorna::bench {

// Seconds of CPU time on `clock` (CLOCK_THREAD_CPUTIME_ID, CLOCK_PROCESS_CPUTIME_ID).
inline double cpu_seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A memory figure of /proc/self/status in MB: "VmRSS:" now, "VmHWM:" the peak.
inline double status_megabytes(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::strtod(line.c_str() + std::strlen(key), nullptr) / 1024.0;
  return 0;
}

// Starts the peak resident figure (VmHWM) afresh from what is resident now.
inline void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace vorna::bench
