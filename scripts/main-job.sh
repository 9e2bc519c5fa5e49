#!/usr/bin/env bash
# Installs what is needed, builds the codec and its benchmark, makes 1080p
# and 2160p crops of the wallpaper photographs, then encodes them as a clip
# per route and decodes it back, printing size and speed for both builds.
#   scripts/main-job.sh [benchmark options]   (zl_codec_bench --help)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${ZL_BUILD_ROOT:-$root/build}
out=$build/release
"$root/scripts/install-deps.sh" plasma-workspace-wallpapers netpbm
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZL_BUILD_TESTS=OFF >/dev/null
cmake --build "$out" -j "$(nproc)"
"$root/bench/natural-frames.sh" "$build/natural"
for v in sse2 avx2; do
  echo "=== $v build"
  "$out/bench/zl_codec_bench_$v" --natural "$build/natural" "$@"
done
