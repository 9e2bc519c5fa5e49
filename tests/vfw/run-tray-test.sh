#!/usr/bin/env bash
# Runs a Windows test program that opens windows: an Xvfb display of its own
# and a clean clone of the template prefix, whose first Wine process starts
# with the display set. With --shot=FILE.png first, the screen is taken
# SECONDS (default 4) after the start: --shot-after=SECONDS.
set -eu
shot="" after=4
while [ $# -gt 0 ]; do
  case $1 in
    --shot=*) shot=${1#--shot=}; shift ;;
    --shot-after=*) after=${1#--shot-after=}; shift ;;
    *) break ;;
  esac
done
exe=$1; shift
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

work=$(mktemp -d "$bin/../vfw-tray.XXXXXX")
xpid=""
cleanup() {
  WINEPREFIX=$work/prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")
mkdir -p "$work/prefix"
cp -al "$template/." "$work/prefix/"
# the registry is written in place: a copy of its own, not the template's
for f in "$template"/*.reg; do cp --remove-destination "$f" "$work/prefix/"; done
export WINEPREFIX=$work/prefix
# a Wine desktop, whose taskbar holds the notification area
/usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
/usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 800x600 /f >/dev/null 2>&1
shooter=""
if [ -n "$shot" ]; then
  (sleep "$after"; import -window root "$shot" 2>/dev/null || true) &
  shooter=$!
fi
status=0
(cd "$bin" && /usr/lib/wine/wine64 "$exe" "$@") </dev/null || status=$?
[ -z "$shooter" ] || wait "$shooter"
exit $status
