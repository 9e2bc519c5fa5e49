#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine needs, builds every configuration
# and runs every test. Stages: native, m32, asan, tsan, mingw64, mingw32, fuzz.
#   scripts/test.sh            every stage, two lanes side by side
#   scripts/test.sh asan tsan  only these stages, in this order
# Each stage logs to build/<stage>.log; a failing stage prints its tail.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=${ZL_BUILD_ROOT:-$root/build}
jobs=$(nproc)
# sanitizer builds need about 2 GiB per compiler, and two lanes build at once
mem_gib=$(awk '/MemAvailable/ {print int($2 / 1048576)}' /proc/meminfo)
san_jobs=$(( mem_gib / 3 )); [ "$san_jobs" -lt 2 ] && san_jobs=2; [ "$san_jobs" -gt "$jobs" ] && san_jobs=$jobs
all_stages=(native m32 asan tsan mingw64 mingw32 fuzz)

"$root/scripts/install-deps.sh"
mkdir -p "$out"

configure_build() { # dir, cmake args...
  local dir=$1; shift
  local j=$jobs
  case "$*" in *ZL_SANITIZE*) j=$san_jobs ;; esac
  cmake -S "$root" -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$j"
}

run_ctest() { # dir, ctest args...
  local dir=$1; shift
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 "$@"
}

stage_native() {
  configure_build "$out/native" -DCMAKE_BUILD_TYPE=Release
  "$root/scripts/check-exports.sh" "$out/native"
  run_ctest "$out/native"
}
stage_m32() {
  configure_build "$out/m32" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 \
    -DZL_GTEST_FROM_SOURCE=ON -DZL_BUILD_BENCH=OFF
  "$root/scripts/check-exports.sh" "$out/m32"
  run_ctest "$out/m32"
}
stage_asan() {
  configure_build "$out/asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZL_SANITIZE=address,undefined -DZL_BUILD_BENCH=OFF
  ASAN_OPTIONS=detect_leaks=1 run_ctest "$out/asan"
}
stage_tsan() {
  configure_build "$out/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZL_SANITIZE=thread -DZL_BUILD_BENCH=OFF
  # the core's threaded suites, and every test labelled tsan
  run_ctest "$out/tsan" -R 'ThreadPool|Threads|YuvpApiConvert|Frames\.ThreadCount'
  if ctest --test-dir "$out/tsan" -N -L tsan | grep -q 'Total Tests: [1-9]'; then
    run_ctest "$out/tsan" -L tsan
  fi
}
# The Windows builds: their programs run under Debian's 64- and 32-bit Wine,
# and a test that fails under Wine is run once more (both runs are logged).
windows_stage() { # build folder, toolchain file
  configure_build "$out/$1" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$2"
  "$root/scripts/check-exports.sh" "$out/$1"
  run_ctest "$out/$1" --repeat until-pass:2
}
stage_mingw64() { windows_stage mingw64 mingw-w64-x86_64.cmake; }
stage_mingw32() { windows_stage mingw32 mingw-w64-i686.cmake; }
stage_fuzz() {
  "$root/scripts/fuzz.sh" "$out/fuzz"
}

# Runs one stage into its log and records its result.
run_stage() { # name
  local name=$1 log=$out/$1.log start=$SECONDS rc=0
  echo "=== $name: started"
  ( set -euo pipefail; "stage_$name" ) >"$log" 2>&1 || rc=$?
  local took=$(( SECONDS - start ))
  if [ "$rc" -eq 0 ]; then
    echo "=== $name: ok (${took}s)"
  else
    echo "=== $name: FAILED (${took}s), last lines of $log:"
    tail -n 80 "$log"
  fi
  echo "$rc" >"$out/$name.rc"
}

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=("${all_stages[@]}")
for s in "${stages[@]}"; do
  declare -F "stage_$s" >/dev/null || { echo "unknown stage '$s' (stages: ${all_stages[*]})"; exit 2; }
  rm -f "$out/$s.rc"
done

if [ $# -gt 0 ]; then
  for s in "${stages[@]}"; do run_stage "$s"; done
else
  # two lanes: while one lane compiles, the other runs its (mostly Wine) tests
  ( for s in native asan m32; do run_stage "$s"; done ) &
  lane1=$!
  ( for s in mingw64 mingw32 tsan fuzz; do run_stage "$s"; done ) &
  lane2=$!
  wait "$lane1" || true
  wait "$lane2" || true
fi

echo "=== summary"
fail=0 passed=0 failed=0
for s in "${stages[@]}"; do
  rc=$(cat "$out/$s.rc" 2>/dev/null || echo 1)
  if [ "$rc" -eq 0 ]; then echo "$s: ok"; else echo "$s: FAILED"; fail=1; fi
  # ctest's own counts, over every ctest run of the stage
  read -r p f < <(grep -hoE '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$out/$s.log" 2>/dev/null |
    awk '{n = $NF; bad = $4; ok += n - bad; ko += bad} END {print ok + 0, ko + 0}')
  passed=$(( passed + p )) failed=$(( failed + f ))
  [ "$rc" -eq 0 ] || [ "$f" -gt 0 ] || failed=$(( failed + 1 ))
done
echo "tests: $passed passed, $failed failed"
exit $fail
