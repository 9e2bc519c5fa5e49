#!/usr/bin/env bash
# Runs a Windows test program under wine64 with a prefix inside the build folder.
# The first caller creates the prefix and starts a wine server that outlives
# it by a while, under a lock, so that programs started side by side (ctest
# -j) do not race to set up one fresh prefix.
set -eu
exe=$1; shift
dir=$(cd "$(dirname "$exe")" && pwd)
export WINEDEBUG=-all
# a crash ends the program at once, instead of waiting in Wine's debugger
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winedbg.exe=d"
export WINEPREFIX=${ZL_WINEPREFIX:-$dir/../wineprefix}
mkdir -p "$WINEPREFIX"
server=/usr/lib/wine/wineserver64
[ -x "$server" ] || server=/usr/lib/wine/wineserver
(
  flock 9
  "$server" -p30 9>&- 2>/dev/null || true
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    /usr/lib/wine/wine64 wineboot.exe -i 9>&- >/dev/null 2>&1 || true
  fi
  # Wine's service processes outlive the program; started here they hold
  # /dev/null, not the caller's output, which ctest would wait on.
  /usr/lib/wine/wine64 cmd.exe /c exit 9>&- </dev/null >/dev/null 2>&1 || true
) 9>"$WINEPREFIX.lock"
cd "$dir"
exec /usr/lib/wine/wine64 "$exe" "$@"
