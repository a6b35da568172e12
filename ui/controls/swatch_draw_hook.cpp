/*
 * Keeps one process-wide painter by value; the getter's reference shows whatever set was installed
 * last.
 */
#include "ui/controls/swatch_draw_hook.h"

namespace Kelo {

namespace {
swatch_painter g_painter;
}

swatch_painter SetSwatchPainter(const swatch_painter& painter) {
  const swatch_painter old = g_painter;
  g_painter = painter;
  return old;
}

const swatch_painter& GetSwatchPainter() { return g_painter; }

}  // namespace Kelo
