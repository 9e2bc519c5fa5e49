#!/usr/bin/env bash
# Runs a Windows test program that opens windows: an Xvfb display of its own
# and a clean clone of the template prefix, whose wine server starts with the
# display set. Options for this script come first:
#   --shots=DIR        screenshots (BMP from the program, PNG beside them)
#   --reg-expect=K=N,N registry key K must hold exactly the values N,... after the run
# then the program and its own arguments.
set -eu
shots="" regkey="" regnames=""
while [ $# -gt 0 ]; do
  case $1 in
    --shots=*) shots=${1#--shots=}; shift ;;
    --reg-expect=*) v=${1#--reg-expect=}; regkey=${v%%=*}; regnames=${v#*=}; shift ;;
    *) break ;;
  esac
done
exe=$1; shift
bin=$(cd "$(dirname "$exe")" && pwd)
. "$(dirname "$0")/wine-prefix.sh"
template_prefix "$bin"

work=$(mktemp -d "$bin/../vfw-display.XXXXXX")
xpid=""
cleanup() {
  WINEPREFIX=$work/prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# a free display, chosen by the server itself
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")
clone_prefix "$work/prefix"
export WINEPREFIX=$work/prefix
# every window inside a Wine desktop (title bars, a notification area); set
# before the first Wine process, which starts the desktop
cat >>"$WINEPREFIX/user.reg" <<'REG'

[Software\\Wine\\Explorer] 1
"Desktop"="Default"

[Software\\Wine\\Explorer\\Desktops] 1
"Default"="1024x768"
REG
echo "prefix ready: $SECONDS s"

args=()
if [ -n "$shots" ]; then
  mkdir -p "$shots"
  args+=("--shots=$(/usr/lib/wine/wine64 winepath -w "$shots" 2>/dev/null | tr -d '\r')")
fi
status=0
(cd "$bin" && /usr/lib/wine/wine64 "$exe" "$@" "${args[@]}") || status=$?
echo "program done: $SECONDS s"

if [ -n "$shots" ] && command -v convert >/dev/null; then
  for f in "$shots"/*.bmp; do [ -e "$f" ] && convert "$f" "${f%.bmp}.png" && rm -f "$f"; done
fi
if [ $status -eq 0 ] && [ -n "$regkey" ]; then
  out=$(/usr/lib/wine/wine64 reg query "$regkey" 2>/dev/null | tr -d '\r')
  echo "$out"
  got=$(echo "$out" | awk '$2 ~ /^REG_/ {print $1}' | sort | tr '\n' ',')
  want=$(echo "$regnames" | tr ',' '\n' | sort | tr '\n' ',')
  if [ "$got" != "$want" ]; then
    echo "values of $regkey: $got, expected $want"
    status=1
  fi
fi
exit $status
