#!/usr/bin/env bash
# Runs every libFuzzer program listed in <build>/fuzzers.txt for the given number
# of seconds over a scratch copy of its seed corpus, up to [jobs] at a time;
# findings land in <build>/findings/. Ends with one line per program: seconds,
# executions and whether it found a fault.
set -uo pipefail
build=$1
seconds=${2:-60}
jobs=${3:-1}
list="$build/fuzzers.txt"
[ -s "$list" ] || { echo "run-fuzzers: no fuzz targets in $list" >&2; exit 1; }
mkdir -p "$build/findings"
# Undefined behaviour is a finding: the first report ends the run with its stack.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# Outside libraries' allocations that the leak check cannot follow.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

run_one() {
  local program=$1 corpus=$2
  local work="$build/corpus-work/$program" log="$build/findings/$program.log"
  mkdir -p "$work"
  [ -d "$corpus" ] && cp -rn "$corpus"/. "$work"/ 2>/dev/null
  local start result=ok
  start=$(date +%s)
  if ! "$build/bin/$program" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
       -artifact_prefix="$build/findings/$program-" -print_final_stats=1 "$work" >"$log" 2>&1; then
    result=FINDING
    echo "run-fuzzers: $program found a fault, see $log" >&2
  fi
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  printf '%-28s %5ss %12s runs  %s\n' "$program" "$(( $(date +%s) - start ))" "${runs:-?}" \
    "$([ $result = ok ] && echo 'no finding' || echo 'FINDING')" >"$build/findings/$program.summary"
}

programs=()
while IFS='|' read -r program corpus; do
  [ -n "$program" ] || continue
  programs+=("$program")
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  echo "== $program (${seconds}s)"
  rm -f "$build/findings/$program.summary"
  run_one "$program" "$corpus" &
done <"$list"
wait

echo "== summary"
status=0
for program in "${programs[@]}"; do
  cat "$build/findings/$program.summary" 2>/dev/null || { echo "$program: no result"; status=1; }
  grep -q FINDING "$build/findings/$program.summary" 2>/dev/null && status=1
done
exit $status
