#!/usr/bin/env bash
# Installs what is needed, builds the codec and its benchmark, then encodes a
# clip of natural frames and decodes it back, printing size and speed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=${ZL_BUILD_ROOT:-$root/build}/release
"$root/scripts/install-deps.sh" plasma-workspace-wallpapers
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZL_BUILD_TESTS=OFF >/dev/null
cmake --build "$out" -j "$(nproc)"
if [ ! -x "$out/bench/zl_codec_bench_sse2" ]; then
  echo "the codec benchmark is not built yet: frames cannot be encoded in this version"
  exit 1
fi
for v in sse2 avx2; do
  echo "=== $v build"
  "$out/bench/zl_codec_bench_$v" "$@"
done
