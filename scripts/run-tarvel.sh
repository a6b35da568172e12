#!/usr/bin/env bash
# Starts Tarvel from the build tree (bin/ beside conf/, lang/ and data/ with
# the sample dataset). With a display it runs until you close it. Without
# one it runs under xvfb-run for TARVEL_SECONDS (10), saves a screenshot of
# the screen and ends the program.
set -euo pipefail
build=${1:-build}
bin="$(cd "$build/bin" && pwd)"
if [ -n "${DISPLAY:-}" ]; then
  exec "$bin/Tarvel"
fi
shot="$(cd "$build" && pwd)/tarvel-screen.png"
export TARVEL_BIN="$bin/Tarvel" TARVEL_SHOT="$shot" TARVEL_SECONDS="${TARVEL_SECONDS:-10}"
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96 -nolisten tcp" bash -c '
  "$TARVEL_BIN" & pid=$!
  sleep "$TARVEL_SECONDS"
  import -window root "$TARVEL_SHOT" || true
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true'
echo "make tarvel: no display, so Tarvel ran under xvfb-run for ${TARVEL_SECONDS}s; its screen is in $shot"
