#!/usr/bin/env bash
# Runs a command on an X server of its own, with home, settings, data and
# cache folders of its own (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME,
# XDG_CACHE_HOME: the toolkit's settings and recent files, the font cache,
# whatever the tests that run in-process write there), so GUI tests can run
# side by side. Xvfb picks a free display itself and writes its number to us
# (-displayfd), which two servers started at once cannot both take.
#
#   scripts/xvfb-test.sh <program> [args...]
set -euo pipefail

work=$(mktemp -d "${TMPDIR:-/tmp}/xvfb-test.XXXXXX")
server=
cleanup() {
  if [[ -n "$server" ]]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$work/display" 2>"$work/server.log" &
server=$!
for _ in $(seq 200); do
  [[ -s "$work/display" ]] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "xvfb-test: the X server did not start:" >&2
    cat "$work/server.log" >&2
    exit 1
  fi
  sleep 0.05
done
if [[ ! -s "$work/display" ]]; then
  echo "xvfb-test: the X server gave no display number within 10 s" >&2
  exit 1
fi
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
# The toolkit's own settings (the file chooser's last folder and sizes) stay
# in memory: without a session bus the settings daemon cannot be reached and
# every change is warned about on stderr.
export GSETTINGS_BACKEND=memory
status=0
"$@" || status=$?
# A failed run names a server that ended under it, and what the server said.
if [[ $status -ne 0 ]] && ! kill -0 "$server" 2>/dev/null; then
  echo "xvfb-test: the X server on $DISPLAY ended during the run:" >&2
  cat "$work/server.log" >&2
fi
exit $status
