#!/usr/bin/env bash
# Runs every libFuzzer program listed in <build>/fuzzers.txt for the given number
# of seconds over a scratch copy of its seed corpus; findings land in <build>/findings/.
set -euo pipefail
build=$1
seconds=${2:-60}
list="$build/fuzzers.txt"
[ -s "$list" ] || { echo "run-fuzzers: no fuzz targets in $list" >&2; exit 1; }
mkdir -p "$build/findings"
status=0
while IFS='|' read -r program corpus; do
  [ -n "$program" ] || continue
  work="$build/corpus-work/$program"
  mkdir -p "$work"
  [ -d "$corpus" ] && cp -rn "$corpus"/. "$work"/ 2>/dev/null || true
  echo "== $program (${seconds}s)"
  if ! "$build/bin/$program" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
       -artifact_prefix="$build/findings/$program-" -print_final_stats=1 "$work" \
       >"$build/findings/$program.log" 2>&1; then
    echo "run-fuzzers: $program found a fault, see $build/findings/$program.log" >&2
    status=1
  fi
  tail -n 3 "$build/findings/$program.log"
done <"$list"
exit $status
