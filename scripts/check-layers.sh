#!/usr/bin/env bash
# Fails when a file includes from a layer above its own.
# The kernel, bottom up: foundation/, dom/ (the document object model over
# libxml2), geo/, xml/ (its value forms read coordinate systems and lat/lon),
# imaging/, data/; then the library's start-up table
# (kernel/kelobase_library.cpp), the one file that includes every layer. The
# kernel includes nothing of platform/ or ui/.
# The window-system layer platform/ui stands on the kernel and includes
# nothing of ui/; platform/ holds nothing else.
# The UI library, bottom up: base/ (texts, settings, ids, application
# services), controls/, property/, graph/, framework/, map/, gis/,
# uimanager/; then its start-up table (ui/keloview_library.cpp).
# hydrorun's run (calc/run/), bottom up: services/ (log, exit code, texts,
# settings, the run's data), sets/ (result and log sets), model/ (the
# simulation context and its set-up), rivers/ (rivers and storages), inputs/
# (forecast, radar, telemeter and exchange files), loop/ (the time loop and
# its per-step outputs), shell/ (the program: command line, settings files,
# the application object, main). The condition model (calc/conditions/) and
# its geometry (calc/geometry/) stand on the run's floors up to model/. The
# rainfall condition (calc/conditions/rainfall.h, .cpp) reaches its project
# only through the inputs the project offers it (project_links.h), never
# through project.h.
# Tests (tests/ folders) and the gallery program link the whole library and
# are not checked.
#   check-layers.sh [SOURCE_ROOT]   (default: the tree this script is in)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# Prints "file:line: text" for each include of <prefix>/<one of $2>/ in the files given after it.
includes_of() {
  local prefix=$1 forbidden=$2
  shift 2
  [ -n "$forbidden" ] && [ $# -gt 0 ] || return 0
  local alt=${forbidden// /|}
  grep -nHE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"](${prefix}/|\.\./)(${alt})/" "$@" || true
}

sources() {
  find "$@" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.inl' \) \
    -not -path '*/tests/*' 2>/dev/null | sort
}

# Checks the folders of one library, given bottom up after its top folder and
# its start-up table ("-": none); adds what crosses to $bad.
bad=""
check_library() {
  local top=$1 startup=$2
  shift 2
  local layers=("$@") i layer above found
  for ((i = 0; i < ${#layers[@]}; i++)); do
    layer=${layers[$i]}
    above="${layers[*]:$((i + 1))}"
    [ -d "$top/$layer" ] || continue
    mapfile -t files < <(sources "$top/$layer")
    found=$(includes_of "$top" "$above" "${files[@]}")
    [ -n "$found" ] && bad+="$top/$layer/ may not include ${above// /, }:"$'\n'"$found"$'\n'
  done
  # Files directly in the top folder: only the start-up table reaches into the layers.
  mapfile -t files < <(find "$top" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) \
    -not -name "$startup" | sort)
  found=$(includes_of "$top" "${layers[*]}" "${files[@]}")
  local who="only $top/$startup may"
  [ "$startup" = - ] && who="nothing directly in $top/ may"
  [ -n "$found" ] && bad+="$who include the layers:"$'\n'"$found"$'\n'
  return 0
}

# Prints "file:line: text" for each include of one of the top folders given after the files.
includes_of_trees() {
  local trees=$1
  shift
  [ $# -gt 0 ] || return 0
  grep -nHE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"](${trees// /|})/" "$@" || true
}

report() {
  local what=$1
  [ -n "$bad" ] || return 0
  count=$(printf '%s' "$bad" | grep -c ':[0-9]*:')
  echo "$count include(s) cross $what:"
  printf '%s' "$bad"
  failed=1
  bad=""
}
failed=0

if [ -d kernel ]; then
  check_library kernel kelobase_library.cpp foundation dom geo xml imaging data
  mapfile -t files < <(sources kernel)
  found=$(includes_of_trees "platform ui" "${files[@]}")
  [ -n "$found" ] && bad+="kernel/ may not include platform/, ui/:"$'\n'"$found"$'\n'
  report "the kernel's layers (foundation < dom < geo < xml < imaging < data)"
fi

if [ -d platform ]; then
  mapfile -t files < <(sources platform/ui)
  found=$(includes_of_trees "ui" "${files[@]}")
  [ -n "$found" ] && bad+="platform/ui/ may not include ui/:"$'\n'"$found"$'\n'
  found=$(find platform -type f -not -path 'platform/ui/*' | sort | sed 's/$/:1: outside platform\/ui\//')
  [ -n "$found" ] && bad+="platform/ holds only the window-system layer (platform/ui/):"$'\n'"$found"$'\n'
fi
if [ -d ui ]; then
  check_library ui keloview_library.cpp base controls property graph framework map gis uimanager
fi
report "the UI library's layers (platform/ui < base < controls < property < graph < framework < map < gis < uimanager)"

if [ -d calc/run ]; then
  # No start-up table: nothing but the floors lies directly in calc/run/.
  check_library calc/run - services sets model rivers inputs loop shell
  mapfile -t files < <(sources calc/conditions calc/geometry)
  found=$(includes_of calc/run "rivers inputs loop shell" "${files[@]}")
  [ -n "$found" ] && bad+="calc/conditions/ and calc/geometry/ may not include calc/run/ rivers, inputs, loop, shell:"$'\n'"$found"$'\n'
  mapfile -t files < <(find calc/conditions -maxdepth 1 -type f \( -name rainfall.h -o -name rainfall.cpp \) 2>/dev/null | sort)
  found=""
  [ ${#files[@]} -gt 0 ] &&
    found=$(grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<](calc/conditions/)?project\.h[">]' "${files[@]}" || true)
  [ -n "$found" ] && bad+="calc/conditions/rainfall.h and rainfall.cpp may not include project.h:"$'\n'"$found"$'\n'
  report "hydrorun's layers (services < sets < model < rivers < inputs < loop < shell; conditions and geometry on model)"
fi

[ "$failed" = 0 ] || exit 1
echo "kernel, platform, UI library and hydrorun layers ok"
