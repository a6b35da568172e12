#!/usr/bin/env bash
# Fails when a file of the kernel includes from a layer above its own. The
# layers, bottom up: foundation/, geo/, xml/ (its value forms read coordinate
# systems and lat/lon), imaging/, data/; then the library's start-up table
# (kernel/kelobase_library.cpp), the one file that includes every layer.
# Tests (tests/ folders) link the whole library and are not checked.
#   check-layers.sh [SOURCE_ROOT]   (default: the tree this script is in)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# layer -> the layers it must not include
declare -A above=(
  [foundation]="xml geo imaging data"
  [geo]="xml imaging data"
  [xml]="imaging data"
  [imaging]="data"
  [data]=""
)
all="foundation geo xml imaging data"

# Prints "file:line: text" for each include of kernel/<one of $2>/ in the files given after it.
includes_of() {
  local forbidden=$1
  shift
  [ -n "$forbidden" ] && [ $# -gt 0 ] || return 0
  local alt=${forbidden// /|}
  grep -nHE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"](kernel/|\.\./)(${alt})/" "$@" || true
}

sources() {
  find "$@" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.inl' \) \
    -not -path '*/tests/*' 2>/dev/null | sort
}

bad=""
for layer in $all; do
  [ -d "kernel/$layer" ] || continue
  mapfile -t files < <(sources "kernel/$layer")
  found=$(includes_of "${above[$layer]}" "${files[@]}")
  [ -n "$found" ] && bad+="kernel/$layer/ may not include ${above[$layer]// /, }:"$'\n'"$found"$'\n'
done

# Files directly in kernel/: only the start-up table reaches into the layers.
mapfile -t files < <(find kernel -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) \
  -not -name kelobase_library.cpp | sort)
found=$(includes_of "$all" "${files[@]}")
[ -n "$found" ] && bad+="only kernel/kelobase_library.cpp may include the layers:"$'\n'"$found"$'\n'

if [ -n "$bad" ]; then
  count=$(printf '%s' "$bad" | grep -c ':[0-9]*:')
  echo "$count include(s) cross the kernel's layers (foundation < geo < xml < imaging < data):"
  printf '%s' "$bad"
  exit 1
fi
echo "kernel layers ok"
