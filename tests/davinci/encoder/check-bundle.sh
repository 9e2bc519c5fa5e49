#!/usr/bin/env bash
# Installs the Resolve component into a fresh prefix and checks the bundle:
# the plug-in and the core library in Contents/<arch>, nothing else, no
# build-tree search path, and the installed plug-in loads and registers from
# there with no other copy of the core in reach.
#   check-bundle.sh BUILD_DIR PREFIX ARCH LOADER [RUNNER]
set -euo pipefail
build=$1 prefix=$2 arch=$3 loader=$4 runner=${5:-}
rm -rf "$prefix"
cmake --install "$build" --component resolve --prefix "$prefix" >/dev/null
bundle=$prefix/IOPlugins/zephlane_encoder_plugin.dvcp.bundle/Contents/$arch
status=0
fail() { echo "FAIL: $*"; status=1; }
case $arch in
  Linux-x86-64) want="libzephlane_common64.so.2 libzephlane_common64.so.2.4.1 zephlane_encoder_plugin.dvcp" ;;
  Win64) want="zephlane_common64.dll zephlane_encoder_plugin.dvcp" ;;
  *) echo "unknown arch $arch"; exit 2 ;;
esac
got=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort | tr '\n' ' ')
expect=$(for f in $want; do echo "IOPlugins/zephlane_encoder_plugin.dvcp.bundle/Contents/$arch/$f"; done | sort | tr '\n' ' ')
[ "$got" = "$expect" ] || fail "installed files: $got; expected: $expect"
if [ "$arch" = Linux-x86-64 ]; then
  runpath=$(readelf -d "$bundle/zephlane_encoder_plugin.dvcp" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
  [ "$runpath" = '$ORIGIN' ] || fail "search path '$runpath', expected \$ORIGIN"
fi
# what the loader reads: search paths, needed and imported libraries
if [ "$arch" = Linux-x86-64 ]; then loader_view=$(readelf -d "$bundle/zephlane_encoder_plugin.dvcp")
else loader_view=$(objdump -p "$bundle/zephlane_encoder_plugin.dvcp"); fi
if echo "$loader_view" | grep -qF "$(cd "$build" && pwd)"; then
  fail "the installed plug-in points the loader at the build folder"
fi
plugin=$bundle/zephlane_encoder_plugin.dvcp
[ -z "$runner" ] || plugin="Z:$(cd "$bundle" && pwd)/zephlane_encoder_plugin.dvcp"
$runner "$loader" "$plugin" || fail "the installed plug-in does not load and register"
[ $status -ne 0 ] || echo "bundle in $bundle: ok"
exit $status
