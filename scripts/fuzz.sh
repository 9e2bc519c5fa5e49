#!/usr/bin/env bash
# Builds the fuzzers (clang, address + undefined sanitizers, libFuzzer) into
# the given build folder: the decompression fuzzer, the AVI reader fuzzer and
# the module fuzzers (codec driver messages, QuickTime decompressor, VEGAS
# read side). Replays the stored inputs, then fuzzes each for its share of
# one bounded time (half decompression, a fifth AVI, the rest split between
# the modules). Exits non-zero on any finding.
#   scripts/fuzz.sh [build-dir]
# ZL_FUZZ_SECONDS (default 120, shared by both) and ZL_FUZZ_JOBS (default:
# cores, at most 8) change the run.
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
module_fuzzers=(zl_fuzz_vfw zl_fuzz_qt zl_fuzz_vegas_open)
cmake --build "$dir" --target zl_fuzz_decompress zl_fuzz_replay zl_fuzz_avi zl_avi_fuzz_seeds zl_vfw_fuzz_seeds "${module_fuzzers[@]}" -j "$cores"
fuzzer=$dir/tests/fuzz/zl_fuzz_decompress
avi_fuzzer=$dir/tests/fuzz/zl_fuzz_avi
module_seconds=$(( seconds * 3 / 10 / ${#module_fuzzers[@]} ))
avi_seconds=$(( seconds / 5 ))
seconds=$(( seconds - avi_seconds - module_seconds * ${#module_fuzzers[@]} ))

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

echo "=== stored regression inputs"
"$fuzzer" -runs=0 "$root/tests/fuzz/regressions" >"$dir/regressions.log" 2>&1 ||
  { tail -n 60 "$dir/regressions.log"; echo "fuzz: FAILED on a stored regression input (log: $dir/regressions.log)"; exit 1; }
"$avi_fuzzer" -runs=0 -malloc_limit_mb=64 -rss_limit_mb=512 "$root/tests/fuzz/avi_regressions" >"$dir/avi-regressions.log" 2>&1 ||
  { tail -n 60 "$dir/avi-regressions.log"; echo "fuzz: FAILED on a stored AVI input (log: $dir/avi-regressions.log)"; exit 1; }

# Seeds: every stream at every size, progressive and interlaced, each mode,
# so that each job starts from real frames rather than from nothing.
corpus=$dir/corpus
# real frames of the streams, made once and shared by the jobs
export ZL_FUZZ_CACHE=$dir/streams
rm -rf "$ZL_FUZZ_CACHE"
mkdir -p "$corpus" "$ZL_FUZZ_CACHE"
for s in $(seq 0 18); do
  for opt in 0 9 18 27 36 45 54 63 160 233; do
    printf "\\x$(printf %02x "$s")\\x$(printf %02x "$opt")\\x$(printf %02x $(( (s * 7 + opt) & 255 )))\\x00\\xff\\xff\\x00" \
      >"$corpus/seed-$s-$opt"
  done
done

# and seeds that hold real frames, single streams and runs of streams on one handle
"$dir/tests/zl_fuzz_replay" --seeds "$corpus" >/dev/null

# fuzz_target NAME BINARY CORPUS WORKDIR SECONDS JOBS WHERE-TO-STORE [options]
source "$root/scripts/fuzz-target.sh"

fuzz_target decompression "$fuzzer" "$corpus" "$dir/decompress" "$seconds" "$jobs" tests/fuzz/regressions/ \
  -rss_limit_mb=2048 -max_len=4096

# AVI reader: seeds are files of the writer; allocations stay small.
avi_corpus=$dir/avi-corpus
mkdir -p "$avi_corpus"
"$dir/tests/fuzz/zl_avi_fuzz_seeds" "$avi_corpus"
fuzz_target "AVI reader" "$avi_fuzzer" "$avi_corpus" "$dir/avi" "$avi_seconds" "$jobs" tests/fuzz/avi_regressions/ \
  -rss_limit_mb=512 -malloc_limit_mb=64 -max_len=8192

# The module fuzzers, each from its seeds. A stream may declare a large frame
# that the decoder then plans for: fewer jobs, each with more room.
module_jobs=$(( jobs < 4 ? jobs : 4 ))
for name in "${module_fuzzers[@]}"; do
  target=$(find "$dir/tests" -name "$name" -type f -perm -u+x | head -n 1)
  [ -n "$target" ] || { echo "fuzz: $name was not built"; exit 1; }
  seeds=$dir/$name-corpus
  rm -rf "$seeds"; mkdir -p "$seeds"
  case "$name" in
    zl_fuzz_vfw) "$dir/tests/vfw/zl_vfw_fuzz_seeds" "$seeds" >/dev/null ;;
    zl_fuzz_vegas_open) cp "$root/tests/plugins/vegas/fuzz_seeds/"* "$seeds/" ;;
  esac
  fuzz_target "$name" "$target" "$seeds" "$dir/$name" "$module_seconds" "$module_jobs" "the target's seed folder" \
    -rss_limit_mb=3072 -max_len=16384
done
