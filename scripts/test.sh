#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine needs, builds every configuration
# and runs every test: native SSE2 and AVX2 builds, -m32, sanitizers, and the
# Windows builds (64-bit tests under wine64).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=${ZL_BUILD_ROOT:-$root/build}
jobs=$(nproc)
# sanitizer builds need about 2 GiB per compiler
mem_gib=$(awk '/MemAvailable/ {print int($2 / 1048576)}' /proc/meminfo)
san_jobs=$(( mem_gib / 2 )); [ "$san_jobs" -lt 2 ] && san_jobs=2; [ "$san_jobs" -gt "$jobs" ] && san_jobs=$jobs

"$root/scripts/install-deps.sh"

configure_build() { # dir, cmake args...
  local dir=$1; shift
  local j=$jobs
  case "$*" in *ZL_SANITIZE*) j=$san_jobs ;; esac
  cmake -S "$root" -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$j"
}

summary=()
run_ctest() { # name, dir, ctest args...
  local name=$1 dir=$2; shift 2
  echo "=== $name"
  if ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"; then summary+=("$name: ok"); else summary+=("$name: FAILED"); fail=1; fi
}
fail=0
mkdir -p "$out"

echo "=== native build"
configure_build "$out/native" -DCMAKE_BUILD_TYPE=Release
"$root/scripts/check-exports.sh" "$out/native"
run_ctest native "$out/native"

echo "=== 32-bit build"
configure_build "$out/m32" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 \
  -DZL_GTEST_FROM_SOURCE=ON -DZL_BUILD_BENCH=OFF
run_ctest m32 "$out/m32"

echo "=== address + undefined sanitizers"
configure_build "$out/asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZL_SANITIZE=address,undefined -DZL_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 run_ctest asan "$out/asan"

echo "=== thread sanitizer"
configure_build "$out/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZL_SANITIZE=thread -DZL_BUILD_BENCH=OFF
run_ctest tsan "$out/tsan" -R 'ThreadPool|Threads|YuvpApiConvert|Frames\.ThreadCount'

echo "=== Windows 64-bit (wine64)"
configure_build "$out/mingw64" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
"$root/scripts/check-exports.sh" "$out/mingw64"
run_ctest mingw64 "$out/mingw64"

echo "=== Windows 32-bit (build and exports)"
configure_build "$out/mingw32" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake"
"$root/scripts/check-exports.sh" "$out/mingw32"

if [ -x "$root/scripts/fuzz.sh" ]; then
  echo "=== fuzzing"
  if "$root/scripts/fuzz.sh" "$out/fuzz"; then summary+=("fuzz: ok"); else summary+=("fuzz: FAILED"); fail=1; fi
fi

echo "=== summary"
printf '%s\n' "${summary[@]}"
exit $fail
