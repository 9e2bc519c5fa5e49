#!/usr/bin/env bash
# Runs the 32-bit test host under Wine. Wine's service processes linger
# after the program with its standard error open; giving them a file keeps
# ctest from waiting for them.
set -u
root=$(cd "$(dirname "$0")/../../.." && pwd)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$root/scripts/wine-run.sh" "$@" 2>"$log" || status=$?
cat "$log" >&2
exit $status
