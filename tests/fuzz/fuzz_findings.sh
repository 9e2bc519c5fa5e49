#!/usr/bin/env bash
# What fuzz.sh counts as a finding: a fake fuzzer leaves artifacts and an exit
# status, fuzz_target must fail on crash, leak, timeout and out-of-memory
# artifacts and on a failed run, and only list slow units.
#   fuzz_findings.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/fuzz-target.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/fake" <<'FAKE'
#!/usr/bin/env bash
for a in "$@"; do case "$a" in -artifact_prefix=*) prefix=${a#-artifact_prefix=} ;; esac; done
n=0
for kind in $FAKE_ARTIFACTS; do n=$((n + 1)); echo input >"${prefix}${kind}-0123abcd$n"; done
echo "stat::number_of_executed_units: 7" >fuzz-0.log
exit "$FAKE_STATUS"
FAKE
chmod +x "$work/fake"
mkdir -p "$work/corpus"

failures=0
# artifacts, exit status of the fuzzer, expected result of fuzz_target
while read -r artifacts status expect; do
  [ "$artifacts" = "-" ] && artifacts=""
  out=$( (FAKE_ARTIFACTS=${artifacts//,/ } FAKE_STATUS=$status \
    fuzz_target fake "$work/fake" "$work/corpus" "$work/run" 1 1 "the seeds") 2>&1 )
  rc=$?
  got=pass; [ "$rc" -ne 0 ] && got=fail
  if [ "$got" != "$expect" ]; then
    echo "FAIL: artifacts '$artifacts', status $status: $got, expected $expect"; echo "$out"; failures=$((failures + 1))
  fi
  case ",$artifacts," in
    *,slow-unit,*) grep -q 'slow-unit-0123abcd' <<<"$out" || { echo "FAIL: slow unit of '$artifacts' not listed"; failures=$((failures + 1)); } ;;
  esac
done <<'CASES'
- 0 pass
slow-unit 0 pass
slow-unit,slow-unit 0 pass
crash 1 fail
crash 0 fail
leak 1 fail
timeout 1 fail
oom 1 fail
slow-unit,crash 1 fail
slow-unit,timeout 0 fail
- 1 fail
CASES
[ "$failures" -eq 0 ] && echo "fuzz findings: every case as expected"
exit $(( failures > 0 ))
