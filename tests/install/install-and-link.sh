#!/bin/sh
# Installs the core into a fresh prefix, then builds and runs a small C
# program against the installed tree, once through find_package(zephlane)
# and once through pkg-config, for both builds.
#   install-and-link.sh BUILD_DIR WORK_DIR C_COMPILER "C_FLAGS"
set -eu
build=$1 work=$2 cc=$3 cflags=$4
src=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --component zephlane --prefix "$prefix" >"$work/install.log"
test -f "$prefix/include/zephlane.h"

# find_package with namespaced targets
mkdir -p "$work/cmake-user"
cat >"$work/cmake-user/CMakeLists.txt" <<CM
cmake_minimum_required(VERSION 3.16)
project(user C)
find_package(zephlane 2 REQUIRED)
add_executable(user $src/user.c)
target_link_libraries(user PRIVATE zephlane::zephlane)
get_target_property(lib zephlane::zephlane INTERFACE_LINK_LIBRARIES)
add_executable(user_avx2 $src/user.c)
target_link_libraries(user_avx2 PRIVATE \${lib}_avx2)
CM
cmake -S "$work/cmake-user" -B "$work/cmake-user/build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" >"$work/cmake-user.log" 2>&1 ||
  { cat "$work/cmake-user.log"; exit 1; }
cmake --build "$work/cmake-user/build" >>"$work/cmake-user.log" 2>&1 || { cat "$work/cmake-user.log"; exit 1; }
"$work/cmake-user/build/user"
if grep -qw avx2 /proc/cpuinfo && grep -qw bmi2 /proc/cpuinfo; then
  "$work/cmake-user/build/user_avx2"
fi

# pkg-config
export PKG_CONFIG_PATH="$(dirname "$(find "$prefix" -name zephlane.pc)")"
for pc in zephlane zephlane-avx2; do
  # shellcheck disable=SC2046,SC2086
  "$cc" $cflags "$src/user.c" $(pkg-config --cflags --libs $pc) -o "$work/user-$pc"
done
libdir=$(pkg-config --variable=libdir zephlane)
LD_LIBRARY_PATH=$libdir "$work/user-zephlane"
if grep -qw avx2 /proc/cpuinfo && grep -qw bmi2 /proc/cpuinfo; then
  LD_LIBRARY_PATH=$libdir "$work/user-zephlane-avx2"
fi
