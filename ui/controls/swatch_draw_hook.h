#pragma once
// The item lists draw their style swatches (styled lines, fill styles,
// point markers) with the style-drawing routines of the graph library,
// which sits above the controls; it installs them here when the library
// loads. Without them a swatch shows its white box and frame only.
#include "kernel/xml/xml_value_forms.h"
#include "platform/ui/canvas.h"
#include "ui/keloview_export.h"

namespace Kelo {

struct swatch_painter {
  // A polyline with a flat-ended pen of the pattern (0 to 15), width at least 1.
  void (*polyline)(kwin::canvas* dc, const kwin::POINT* points, int count, int pen_style, int width,
                   kwin::COLORREF color) = nullptr;
  // A fill style into the box shrunk by 1 pixel, in the colour.
  void (*fill)(kwin::canvas* dc, const kwin::RECT& box, const shape_fill_style& fill, kwin::COLORREF color,
               bool with_name) = nullptr;
  // A point marker of the half-size at the centre: black outline, white
  // fill, blended smoothly when the canvas allows it.
  void (*marker)(kwin::canvas& dc, const kwin::POINT& centre, int marker, int size) = nullptr;
};

// Returns the previous painter.
KELOVIEW_API swatch_painter SetSwatchPainter(const swatch_painter& painter);
KELOVIEW_API const swatch_painter& GetSwatchPainter();

}  // namespace Kelo
