#!/usr/bin/env bash
# Lists the test cases that skipped, and why, from the records the test
# harness writes per ctest entry (Testing/Skipped/<test> in the build folder;
# kernel/foundation/tests/harness/case_reporter.cpp). Prints nothing when
# none skipped.
#
#   scripts/list-skipped.sh <records folder>
set -euo pipefail

records=${1:?usage: list-skipped.sh <records folder>}
[[ -d "$records" ]] || exit 0
shopt -s nullglob
files=("$records"/*)
((${#files[@]})) || exit 0
count=$(cat "${files[@]}" | wc -l)
echo "Skipped cases ($count):"
for file in "${files[@]}"; do
  sed "s|^|  ${file##*/}: |" "$file"
done | sort
