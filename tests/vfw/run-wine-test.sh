#!/usr/bin/env bash
# Runs a Windows test program in a clean clone of the template Wine prefix.
set -eu
exe=$1; shift
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(cd "$(dirname "$exe")" && pwd)
. "$root/tests/vfw/wine-prefix.sh"
template_prefix "$bin"
clone=$(mktemp -d "$bin/../vfw-prefix.XXXXXX")
trap 'WINEPREFIX=$clone /usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$clone"' EXIT
clone_prefix "$clone"
status=0
ZL_WINEPREFIX=$clone "$root/scripts/wine-run.sh" "$exe" "$@" || status=$?
exit $status
