#!/bin/sh
# Writes the GL view's reference pictures (draw/tests/gl/references) again
# from the current build; look at every picture before committing it.
#   draw/tests/gl/update_references.sh [build folder] [gtest filter]
set -e
build=${1:-build}
filter=${2:-*}
cmake --build "$build" --target draw_gl_tests
cd "$build/draw"
KELO_UPDATE_GOLDEN=1 GDK_BACKEND=x11 NO_AT_BRIDGE=1 LIBGL_ALWAYS_SOFTWARE=1 \
  xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96 -nolisten tcp" ../bin/draw_gl_tests --gtest_filter="$filter"
