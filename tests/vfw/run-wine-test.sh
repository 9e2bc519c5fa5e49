#!/usr/bin/env bash
# Runs a Windows test program in a clean clone of a template Wine prefix kept
# in the build folder (created once, under a lock), so that every run starts
# with an empty registry.
set -eu
exe=$1; shift
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "$(dirname "$exe")" && pwd)
template=$bin/../vfw-wineprefix
export WINEDEBUG=-all
(
  flock 9
  if [ ! -f "$template/system.reg" ]; then
    mkdir -p "$template"
    WINEPREFIX=$template /usr/lib/wine/wine64 wineboot.exe -i 9>&- >/dev/null 2>&1 || true
    WINEPREFIX=$template /usr/lib/wine/wineserver -w 9>&- || true
  fi
) 9>"$template.lock"
clone=$(mktemp -d "$bin/../vfw-prefix.XXXXXX")
trap 'WINEPREFIX=$clone /usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$clone"' EXIT
cp -al "$template/." "$clone/"
# Wine rewrites its registry files in place: those are copied, not linked
for f in "$template"/*.reg; do cp --remove-destination "$f" "$clone/"; done
status=0
ZL_WINEPREFIX=$clone "$root/scripts/wine-run.sh" "$exe" "$@" || status=$?
exit $status
