#!/usr/bin/env bash
# Debian 12 packages for building and testing; installs only what is missing.
# None of them brings in another implementation of a video codec library
# (libavcodec and the like): check with apt-get install -s before adding one.
set -euo pipefail
pkgs=(cmake ninja-build g++ g++-multilib clang libclang-rt-14-dev libgtest-dev googletest libbenchmark-dev ccache
      g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
      wine64 wine32:i386 xvfb x11-apps imagemagick xdotool icoutils
      gstreamer1.0-tools gstreamer1.0-plugins-good mediainfo libimage-exiftool-perl
      libvlccore-dev libvlc-dev plasma-workspace-wallpapers netpbm
      python3 "$@")
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
# wine32 is an i386 package
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
