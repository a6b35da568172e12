#!/usr/bin/env bash
# Runs one test of the thread-sanitizer build (make tsan) so that a report in
# any of its processes fails it: whole-program tests start Tarvel or
# hydrorun as children, whose output goes to scratch folders that vanish,
# and which a test may kill before they exit with the sanitizer's code.
# Every process writes its reports to a folder of this run (log_path); they
# are printed after the test and make it fail.
#
#   scripts/tsan-test.sh <program> [args...]
set -uo pipefail

reports=$(mktemp -d "${TMPDIR:-/tmp}/tsan-test.XXXXXX")
trap 'rm -rf "$reports"' EXIT
trap 'exit 143' TERM INT
export TSAN_OPTIONS="${TSAN_OPTIONS:-} log_path=$reports/report"

status=0
"$@" || status=$?

found=0
for report in "$reports"/report.*; do
  [[ -e "$report" ]] || continue
  found=1
  echo "tsan-test: thread sanitizer report of process ${report##*.}:" >&2
  cat "$report" >&2
done
if ((found && status == 0)); then
  status=66
fi
exit $status
