#!/usr/bin/env bash
# Builds the decompression fuzzer (clang, address + undefined sanitizers,
# libFuzzer) into the given build folder, replays the stored regression
# inputs, then fuzzes for a bounded time. Exits non-zero on any finding.
#   scripts/fuzz.sh [build-dir]
# ZL_FUZZ_SECONDS (default 120) and ZL_FUZZ_JOBS (default: cores, at most 8)
# change the run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=$(realpath -m "${1:-$root/build/fuzz}")
seconds=${ZL_FUZZ_SECONDS:-120}
cores=$(nproc)
jobs=${ZL_FUZZ_JOBS:-$((cores < 8 ? cores : 8))}
mkdir -p "$dir"

echo "=== fuzz build in $dir"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DZL_SANITIZE=address,undefined -DZL_BUILD_FUZZ=ON -DZL_BUILD_TESTS=ON -DZL_BUILD_BENCH=OFF \
  >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" --target zl_fuzz_decompress zl_fuzz_replay -j "$cores"
fuzzer=$dir/tests/fuzz/zl_fuzz_decompress

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

echo "=== stored regression inputs"
"$fuzzer" -runs=0 "$root/tests/fuzz/regressions" >"$dir/regressions.log" 2>&1 ||
  { tail -n 60 "$dir/regressions.log"; echo "fuzz: FAILED on a stored regression input (log: $dir/regressions.log)"; exit 1; }

# Seeds: every stream at every size, progressive and interlaced, each mode,
# so that each job starts from real frames rather than from nothing.
corpus=$dir/corpus
artifacts=$dir/artifacts
# real frames of the streams, made once and shared by the jobs
export ZL_FUZZ_CACHE=$dir/streams
rm -rf "$ZL_FUZZ_CACHE"
mkdir -p "$corpus" "$artifacts" "$ZL_FUZZ_CACHE"
rm -f "$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* "$artifacts"/oom-*
for s in $(seq 0 18); do
  for opt in 0 9 18 27 36 45 54 63 160 233; do
    printf "\\x$(printf %02x "$s")\\x$(printf %02x "$opt")\\x$(printf %02x $(( (s * 7 + opt) & 255 )))\\x00\\xff\\xff\\x00" \
      >"$corpus/seed-$s-$opt"
  done
done

# and seeds that hold real frames, single streams and runs of streams on one handle
"$dir/tests/zl_fuzz_replay" --seeds "$corpus" >/dev/null

echo "=== fuzzing for ${seconds}s on $jobs jobs"
cd "$dir"
rm -f fuzz-*.log
status=0
"$fuzzer" -jobs="$jobs" -workers="$jobs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=4096 -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus" >"$dir/fuzz.log" 2>&1 || status=$?

findings=$(find "$artifacts" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
runs=$(cat fuzz-*.log 2>/dev/null | grep -h 'stat::number_of_executed_units' | awk '{s += $2} END {print s + 0}')
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
  for f in fuzz-*.log; do
    if grep -q -E 'ERROR|SUMMARY|decompress fuzz:' "$f"; then grep -E -A40 'ERROR|decompress fuzz:' "$f" | head -n 60; break; fi
  done
  echo "fuzz: FAILED, $findings finding(s) in $artifacts after $runs runs (logs: $dir/fuzz-*.log); store the input in tests/fuzz/regressions/"
  exit 1
fi
echo "fuzz: ok, $runs runs in ${seconds}s on $jobs jobs, corpus $(ls "$corpus" | wc -l) inputs, no findings"
