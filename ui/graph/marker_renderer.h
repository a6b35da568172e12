#pragma once
// Kelo::CKeloMarkerRenderer paints a point marker smoothly: the marker is
// drawn four times larger on an off-screen image, reduced to its size with
// coverage as alpha, and blended onto the target at every point. When the
// image cannot be made or blended it draws the marker directly for the
// rest of its life.
#include "kernel/xml/xml_value_forms.h"
#include "platform/ui/canvas.h"
#include "ui/controls/drawing_surfaces.h"
#include "ui/graph/graph_style.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloMarkerRenderer {
 public:
  // halo: the width of the fill-coloured outline that thick X and plus
  // markers get (dpi / 96 in graphs, 1 in item lists).
  CKeloMarkerRenderer(point_marker_type type, int size, const shape_line_style& line, const shape_fill_style& fill,
                      int halo);
  ~CKeloMarkerRenderer();
  CKeloMarkerRenderer(const CKeloMarkerRenderer&) = delete;
  CKeloMarkerRenderer& operator=(const CKeloMarkerRenderer&) = delete;

  void Draw(kwin::canvas& dc, const kwin::POINT& centre) const;
  int MarkerSize() const { return m_size; }
  // The prepared image's side (0 in the fallback) and the colour whose
  // pixels were made transparent (0x00RRGGBB).
  int ImageSide() const { return m_fallback ? 0 : m_side; }
  bool InFallback() const { return m_fallback; }
  const CKeloAlphaDC& Image() const { return m_image; }
  int EffectiveLineWidth() const { return m_effective_width; }
  kwin::COLORREF KeyColor() const { return m_key; }

 private:
  void Paint(kwin::canvas& dc, const kwin::POINT& centre, int scale, int halo) const;

  CKeloAlphaDC m_image;
  CKeloAlphaDC m_work;
  point_marker_type m_type;
  int m_size;
  int m_effective_width;
  shape_line_style m_line;
  shape_fill_style m_fill;
  int m_side = 0;
  kwin::COLORREF m_key = 0;
  mutable bool m_fallback = false;
};

}  // namespace Kelo
