#!/usr/bin/env bash
# Draws the graph tests' reference pictures again (ui/graph/tests/data/golden)
# from a built tree, for review: look at every changed picture before
# committing it. Usage: ui/graph/tests/update_references.sh [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../../build}
cd "$build/ui"
FONTCONFIG_FILE="$here/../../tests/fontconfig/fonts.conf" KELO_UPDATE_GOLDEN=1 \
  "$build/bin/ui_graph_tests" --gtest_filter='GraphPictures.*:GraphPrinting.*:StyleItems.SheetOfSamples'
git -C "$here" status --short -- data/golden
