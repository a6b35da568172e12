#pragma once
// Shared vocabulary of the graph and style drawing code: marker shapes,
// gradient cell borders, colours of the shape styles as COLORREF values,
// the pens and brushes the styles become, and the font description whose
// font is built for a resolution on demand.
#include <cstdint>
#include <string>

#include "kernel/foundation/value_types.h"
#include "kernel/xml/xml_value_forms.h"
#include "platform/ui/gdi_objects.h"
#include "platform/ui/system_metrics.h"
#include "ui/keloview_export.h"

namespace Kelo {

// Marker shapes; values above 10 draw nothing.
enum point_marker_type : int {
  marker_square = 0,
  marker_x_cross = 1,
  marker_triangle_up = 2,
  marker_triangle_down = 3,
  marker_trapezoid_up = 4,
  marker_trapezoid_down = 5,
  marker_circle = 6,
  marker_square_x = 7,
  marker_double_circle = 8,
  marker_plus = 9,
  marker_diamond = 10,
};

// How a gradient cell is placed and framed (draw_item_rect).
enum DR_BORDER_TYPE : int { dr_border_frame = 0, dr_border_none = 1, dr_border_top_gap = 2, dr_border_bottom_gap = 3 };

// red | green << 8 | blue << 16.
inline kwin::COLORREF style_rgb(const color_4<unsigned char>& c) { return kwin::RGB(c.red, c.green, c.blue); }
inline color_4<unsigned char> rgba(unsigned char r, unsigned char g, unsigned char b, unsigned char a = 255) {
  return {r, g, b, a};
}
inline bool same_style(const shape_line_style& a, const shape_line_style& b) {
  return a.code1 == b.code1 && a.code2 == b.code2 && a.color.red == b.color.red && a.color.green == b.color.green &&
         a.color.blue == b.color.blue && a.color.alpha == b.color.alpha;
}
inline bool same_style(const shape_fill_style& a, const shape_fill_style& b) {
  return a.code1 == b.code1 && a.code2 == b.code2 && a.color.red == b.color.red && a.color.green == b.color.green &&
         a.color.blue == b.color.blue && a.color.alpha == b.color.alpha;
}

// A geometric pen with flat ends: style code1, width max(code2, 1) scaled
// by dpi / 96, on a solid brush of the colour.
KELOVIEW_API bool make_line_pen(kwin::CPen& pen, const shape_line_style& style, int dpi = 96);
// A brush of style code1 and hatch code2; hollow when the colour's alpha is 0.
KELOVIEW_API bool make_fill_brush(kwin::CBrush& brush, const shape_fill_style& style);

// A font by size in tenths of a point, face, escapement and weight, built
// for a resolution when first asked and rebuilt only when one of those
// changes (the face compared without case).
class KELOVIEW_API graph_font {
 public:
  graph_font();
  graph_font(int size, int escapement);
  // Size = points x 10 truncated; true when any part changed.
  bool set(const char16_t* face, double points, int escapement, bool bold);
  int size() const { return m_size; }
  const std::u16string& face() const { return m_face; }
  int escapement() const { return m_escapement; }
  bool bold() const { return m_bold; }
  // The font for the resolution: height -(int)(dpi / 72 x size / 10).
  const kwin::LOGFONTW& font(int dpi);
  bool built() const { return m_built; }

 private:
  int m_size;
  std::u16string m_face;
  int m_escapement;
  bool m_bold = false;
  kwin::LOGFONTW m_font;
  bool m_built = false;
  int m_built_size = 0, m_built_escapement = 0, m_built_dpi = 0;
  bool m_built_bold = false;
  std::u16string m_built_face;
};

}  // namespace Kelo
