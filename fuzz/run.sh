#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz/ and runs each for a
# bounded time (FUZZ_SECONDS in total, 60 by default, shared between them).
# Exits non-zero when a target finds a crash; its input is kept in
# build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
total=${FUZZ_SECONDS:-60}
targets=(table index)
each=$(( total / ${#targets[@]} ))
(( each > 0 )) || each=1

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORNA_FUZZ=ON -DVORNA_WX=OFF -DVORNA_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzz_make_seeds "${targets[@]/#/fuzz_}" -j"$(nproc)"

seeds=build-fuzz/seeds
rm -rf "$seeds"
build-fuzz/fuzz/fuzz_make_seeds "$seeds"
mkdir -p build-fuzz/findings
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t
  mkdir -p "$corpus"
  echo "fuzz_$t: ${each}s"
  build-fuzz/fuzz/fuzz_$t "$corpus" "$seeds/$t" -max_total_time="$each" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build-fuzz/findings/"$t"- -print_final_stats=1 2>&1 | tail -n 12
  # libFuzzer's exit status is lost in the pipe; a finding leaves a file.
  if ls build-fuzz/findings/"$t"-* >/dev/null 2>&1; then
    echo "fuzz_$t found a failing input: $(ls build-fuzz/findings/"$t"-*)" >&2
    exit 1
  fi
done
