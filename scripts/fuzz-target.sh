# Sourced by fuzz.sh (and its test): fuzz_target.
# Fuzzes one target from its corpus; stops the script on any finding: a
# crash, leak, timeout or out-of-memory artifact. Inputs that only ran slowly
# (slow-unit-*, over 10 s, as on a busy machine) are listed, not counted. The
# timeout is for hangs: the targets keep each input to a fraction of a second,
# so one that runs two minutes is stuck, whatever the load.
#   fuzz_target NAME BINARY CORPUS WORKDIR SECONDS JOBS WHERE-TO-STORE [libFuzzer options]
fuzz_target() {
  local name=$1 binary=$2 corpus=$3 work=$4 secs=$5 n=$6 store=$7; shift 7
  rm -rf "$work"; mkdir -p "$work/artifacts" "$work/logs"
  echo "=== fuzzing $name for ${secs}s on $n jobs"
  local status=0
  (cd "$work/logs" && "$binary" -jobs="$n" -workers="$n" -max_total_time="$secs" -timeout=120 -report_slow_units=10 \
    -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$@" "$corpus" >"$work/fuzz.log" 2>&1) || status=$?
  local findings runs slow
  findings=$(find "$work/artifacts" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' \) | wc -l)
  slow=$(find "$work/artifacts" -maxdepth 1 -type f -name 'slow-unit-*' | wc -l)
  if [ "$slow" -ne 0 ]; then
    echo "fuzz: note: $slow input(s) of $name ran over 10s (not a finding; kept in $work/artifacts):"
    find "$work/artifacts" -maxdepth 1 -type f -name 'slow-unit-*' -printf '  %f, %s bytes\n'
  fi
  runs=$(cat "$work"/logs/fuzz-*.log 2>/dev/null | grep -h 'stat::number_of_executed_units' | awk '{s += $2} END {print s + 0}')
  if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    local f
    for f in "$work"/logs/fuzz-*.log; do
      if grep -q -E 'ERROR|SUMMARY' "$f"; then grep -E -A40 'ERROR' "$f" | head -n 60; break; fi
    done
    echo "fuzz: FAILED, $findings finding(s) of $name in $work/artifacts after $runs runs (logs: $work/logs/fuzz-*.log); store the input in $store"
    exit 1
  fi
  echo "fuzz: $name ok, $runs runs in ${secs}s on $n jobs, corpus $(ls "$corpus" | wc -l) inputs, no findings"
}
