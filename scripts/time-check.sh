#!/usr/bin/env bash
# Times a first `make check` as a newcomer gets it: a clean clone of a commit
# (HEAD by default), the compiler cache off, and optionally pinned to some CPUs.
#
#   scripts/time-check.sh [revision]
#   CPUS=0,1 JOBS=2 scripts/time-check.sh      # the two-core figure
#   KEEP=1 ...                                  # keep the clone and its logs
#
# Prints the build and test times (wall and CPU), the ten slowest compile and
# link jobs and the ten slowest tests. Exits with make's status.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
revision=${1:-HEAD}
work=$(mktemp -d "${TMPDIR:-/tmp}/time-check.XXXXXX")
tree=$work/tree
if [[ -z "${KEEP:-}" ]]; then
  trap 'rm -rf "$work"' EXIT
fi

pin=()
if [[ -n "${CPUS:-}" ]]; then
  pin=(taskset -c "$CPUS")
  cpu_count=$(taskset -c "$CPUS" nproc)
else
  cpu_count=$(nproc)
fi
jobs=${JOBS:-$cpu_count}

git clone -q "$src" "$tree"
git -C "$tree" checkout -q "$(git -C "$src" rev-parse "$revision")"
echo "time-check: $(git -C "$tree" log -1 --format='%h %s') on ${cpu_count} CPU(s), $jobs jobs, compiler cache off"

export CCACHE_DISABLE=1
TIMEFORMAT='%R s wall, %U s user, %S s system'

# Runs one phase, its output to a log; prints the phase's wall and CPU times.
run_phase() {
  local name=$1; shift
  local status=0
  { time "${pin[@]}" "$@" >"$work/$name.log" 2>&1 || status=$?; } 2>"$work/$name.time"
  echo "$name: $(tail -1 "$work/$name.time")"
  return $status
}

cd "$tree"
status=0
run_phase build make build JOBS="$jobs" || status=$?
if [[ $status -eq 0 ]]; then
  # As make check runs them: GUI tests share the slots of scripts/ctest-resources.json.
  run_phase test bash -c "cd build && ctest --output-on-failure -j $jobs --resource-spec-file $tree/scripts/ctest-resources.json --timeout 600" || status=$?
  grep -E '^[0-9]+% tests passed|tests failed' "$work/test.log" || true
fi

echo "slowest build jobs (s):"
if [[ -f build/.ninja_log ]]; then
  awk -F'\t' 'NR > 1 { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' build/.ninja_log | sort -rn | head -10
fi
echo "slowest tests (s):"
if [[ -f build/Testing/Temporary/CTestCostData.txt ]]; then
  awk '/^---/ { exit } NF == 3 { printf "%8.1f  %s\n", $3, $1 }' build/Testing/Temporary/CTestCostData.txt | sort -rn | head -10
fi
if [[ $status -ne 0 ]]; then
  echo "time-check: failed; logs in $work (kept)"
  trap - EXIT
fi
[[ -n "${KEEP:-}" ]] && echo "time-check: clone and logs in $work"
exit $status
