#!/usr/bin/env bash
# Debian 12 packages for building and testing; installs only what is missing.
set -euo pipefail
pkgs=(cmake ninja-build g++ g++-multilib clang libclang-rt-14-dev libgtest-dev googletest libbenchmark-dev
      g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
      python3 "$@")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
