#!/usr/bin/env bash
# Checks that a failing test's output names its case, whatever stopped it, and
# that skipped cases are listed: runs the harness's failing cases (harness_test.cpp)
# under a ctest of their own, as the suite's tests run, and reads the output.
#
#   check-reports.sh <harness_tests program> <list-skipped.sh> <sanitizer: address, thread or ""> [slowdown]
set -uo pipefail

program=$1
list_skipped=$2
sanitizer=${3:-}
slowdown=${4:-1}
work=$(mktemp -d "${TMPDIR:-/tmp}/harness-check.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The suite's registration gives each test its time limit; this check is
# registered the same way.
if [[ -z "${KELO_TEST_TIME_LIMIT:-}" || -z "${KELO_TEST_SKIP_RECORD:-}" ]]; then
  echo "check-reports: the test's registration gave no time limit or skip record to the harness" >&2
  exit 1
fi

# The harness names a hanging case shortly before its time limit, here half
# of it. A sanitized program can take longer to start on a busy machine than
# those 2 s of a 4 s limit, and then no case is running yet to be named: the
# limit stretches by the build's slowdown, as the suite's limits do.
hang_limit=$((4 * slowdown))
hang_margin=$((hang_limit / 2 < 10 ? hang_limit / 2 : 10))

# name, time limit, cases
runs=(
  "crash 60 HarnessFault.DISABLED_Passes:HarnessFault.DISABLED_Crashes"
  "abort 60 HarnessFault.DISABLED_Aborts"
  "exit 60 HarnessFault.DISABLED_Exits"
  "hang $hang_limit HarnessFault.DISABLED_Passes:HarnessFault.DISABLED_Hangs"
  "leak 60 HarnessFault.DISABLED_Leaks:HarnessFault.DISABLED_Passes"
  "skip 60 HarnessFault.DISABLED_Passes:HarnessFault.DISABLED_Skips"
)
if [[ "$sanitizer" == address ]]; then
  runs+=("freed 60 HarnessFault.DISABLED_ReadsFreedMemory")
fi
for run in "${runs[@]}"; do
  read -r name limit cases <<<"$run"
  cat >>"$work/CTestTestfile.cmake" <<TEST
add_test($name "$program" --gtest_brief=1 --gtest_also_run_disabled_tests "--gtest_filter=$cases")
set_tests_properties($name PROPERTIES TIMEOUT $limit
  ENVIRONMENT "KELO_TEST_TIME_LIMIT=$limit;KELO_TEST_SKIP_RECORD=$work/skipped/$name")
TEST
done
ctest --test-dir "$work" --output-on-failure -j 6 >"$work/output" 2>&1

failed=0
expect() {
  if ! grep -qE "$1" "$work/output"; then
    echo "check-reports: no line matches: $1" >&2
    failed=1
  fi
}
expect '^\[  (CRASHED |REPORT  )\] HarnessFault\.DISABLED_Crashes'
expect '^\[  CRASHED \] HarnessFault\.DISABLED_Aborts: signal 6'
expect 'Test +#3: exit .*Failed'
expect '^\[  EXITED  \] HarnessFault\.DISABLED_Exits ended the program'
expect 'Test +#4: hang .*Timeout'
expect "^\\[  TIMEOUT \\] HarnessFault\\.DISABLED_Hangs still running $hang_margin s before the time limit of $hang_limit s"
if [[ "$sanitizer" == address ]]; then
  expect 'Test +#5: leak .*Failed'
  expect '^\[  LEAKED  \] the leak above first showed when HarnessFault\.DISABLED_Leaks ended'
  expect '^\[  REPORT  \] HarnessFault\.DISABLED_ReadsFreedMemory: the report above came while it ran'
else
  expect 'Test +#5: leak .*Passed'
fi
expect 'Test +#6: skip .*Passed'
if grep -qE '^\[  [A-Z]+ *\] HarnessFault\.DISABLED_Passes' "$work/output"; then
  echo "check-reports: a case that passed was named as failing" >&2
  failed=1
fi

listed=$("$list_skipped" "$work/skipped")
if [[ "$listed" != $'Skipped cases (1):\n  skip: HarnessFault.DISABLED_Skips: on purpose, to be listed' ]]; then
  echo "check-reports: the skipped case was not listed as it should be:" >&2
  echo "$listed" >&2
  failed=1
fi
if ((failed)); then
  echo "--- the harness's own run:" >&2
  cat "$work/output" >&2
fi
exit $failed
