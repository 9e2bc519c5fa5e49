#!/usr/bin/env bash
# Runs a Windows test program under wine64 with a prefix inside the build folder.
set -eu
exe=$1; shift
dir=$(cd "$(dirname "$exe")" && pwd)
export WINEDEBUG=-all
export WINEPREFIX=${ZL_WINEPREFIX:-$dir/../wineprefix}
mkdir -p "$WINEPREFIX"
cd "$dir"
exec /usr/lib/wine/wine64 "$exe" "$@"
