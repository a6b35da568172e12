// Printing the editable x-y graph: fitted to a page (with a title), at a
// requested scale, or onto any canvas at a resolution. Fonts and margins
// follow the target while it is drawn; the screen's come back afterwards,
// and so do the view values a print changes.
#include <cmath>

#include "kernel/foundation/fonts.h"
#include "ui/controls/print_dc.h"
#include "ui/graph/editable_graph_edit.h"
#include "ui/graph/graph_scale.h"

namespace Kelo {

using namespace kwin;

// Saves the view and the screen's fonts and margins for the life of a print.
class CKeloEditableGraphEditor::print_scope {
 public:
  // Takes its copies before anything changes. Scopes nest: the inner one in draw_print(ctx) puts
  // back the target's margins, and the outer one then puts back the screen's.
  explicit print_scope(CKeloEditableGraphEditor& g)
      : m_g(g), m_view{g.m_origin, g.m_pitch, g.m_scale, g.m_zoom}, m_font(g.m_font),
        m_margins{g.m_margin_left, g.m_margin_bottom, g.m_margin_top, g.m_margin_right} {}
  ~print_scope() {
    m_g.m_origin = m_view.origin;
    m_g.m_pitch = m_view.pitch;
    m_g.m_scale = m_view.scale;
    m_g.m_zoom = m_view.zoom;
    m_g.m_font = m_font;
    m_g.set_margins(m_margins[0], m_margins[1], m_margins[2], m_margins[3]);
  }

 private:
  // The view values a print may change, put back when it ends.
  struct view_values {
    point_2<double> origin;
    vector_2<double> pitch, scale;
    double zoom;
  };

  CKeloEditableGraphEditor& m_g;
  view_values m_view;
  LOGFONTW m_font;
  int m_margins[4];
};

RECT CKeloEditableGraphEditor::less_margins(const RECT& r) const {
  return {r.left + m_margin_left, r.top + m_margin_top, r.right - m_margin_right, r.bottom - m_margin_bottom};
}

void CKeloEditableGraphEditor::draw_print(KeloEGraphDrawContext& ctx) {
  print_scope keep(*this);
  const rect_2<double> b = get_bounds();
  const double w = b.max.x - b.min.x, h = b.max.y - b.min.y;
  // An empty curve has zero bounds and nothing to fit, so it is drawn with the view as it stands.
  if (w != 0 || h != 0) {
    const double mx = w == 0 ? 1 : w * 0.05, my = h == 0 ? 1 : h * 0.05;
    const RECT& a = ctx.graph_area;
    // Changes an axis only after both checks pass, so a refused one keeps what it had. The count
    // asks for about one division per 100 pixels at 96 dpi: 4800 pixels at 600 dpi equal 768,
    // giving 1 + 7 = 8.
    auto fit = [&](double lo, double hi, int extent, double& origin, double& pitch, double& scale) {
      graph_range r;
      if (!std::isfinite(lo) || !std::isfinite(hi) ||
          !normalize_scale(r, lo, hi, 1 + int(extent * 96.0 / ctx.dpi / 100), false))
        return;
      // Margins that use up the whole page make this zero or negative, and a range too wide for a
      // double makes it zero.
      const double s = extent / (hi - lo);
      if (!std::isfinite(s) || !(s > 0)) return;
      pitch = r.pitch;
      origin = lo;
      scale = s;
    };
    fit(b.min.x - mx, b.max.x + mx, a.right - a.left, m_origin.x, m_pitch.x, m_scale.x);
    fit(b.min.y - my, b.max.y + my, a.bottom - a.top, m_origin.y, m_pitch.y, m_scale.y);
    // The fitted scale is already the whole pixels-per-unit factor; the transforms would still
    // multiply it by the screen's zoom.
    m_zoom = 1;
  }
  draw(ctx);
}

KeloEGraphDrawContext CKeloEditableGraphEditor::print_context(canvas& dc, int dpi, const RECT& page, SIZE size) {
  dc.SetBkMode(TRANSPARENT);
  // Has to come before less_margins, which reads the margins that go with this font. Callers hold
  // a print_scope by now to get the screen's back.
  calc_font_size(dc, dpi);
  KeloEGraphDrawContext ctx;
  ctx.dc = &dc;
  ctx.dpi = dpi;
  ctx.client = page;
  ctx.size = size;
  ctx.graph_area = less_margins(page);
  ctx.printing = 1;
  return ctx;
}

bool CKeloEditableGraphEditor::draw_print(canvas& dc, const std::u16string& title, int dpi, SIZE page) {
  print_scope keep(*this);
  KeloEGraphDrawContext ctx = print_context(dc, dpi, {0, 0, page.cx, page.cy}, page);
  if (!title.empty()) {
    LOGFONTW f;
    // A sixth of an inch: 100 pixels at 600 dpi. The negative sign asks for character height
    // rather than cell height.
    f.lfHeight = -(120 * dpi / 720);
    const std::u16string face = KeloGetUIFontFaceName();
    const std::size_t n = std::min<std::size_t>(face.size(), 31);
    std::copy_n(face.begin(), n, f.lfFaceName);
    f.lfFaceName[n] = 0;
    f.lfCharSet = KeloGetUIFontCharSet();
    const LOGFONTW saved = dc.SelectFont(f);
    const int h = dc.GetTextExtent(title).cy;
    RECT band{ctx.client.left, ctx.client.top, ctx.client.right, ctx.client.top + h};
    dc.SetTextColor(0);
    dc.DrawText(title, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectFont(saved);
    ctx.client.top += h;
  }
  // Taken again because a title band moves the top of the client area down.
  ctx.graph_area = less_margins(ctx.client);
  draw_print(ctx);
  return true;
}

bool CKeloEditableGraphEditor::print(CKeloPrintDC& printer, const CKeloString& document, const CKeloString& title) {
  const print_device_caps caps = printer.device_caps();
  if (!printer.StartDocW(document)) return false;
  if (!printer.StartPage()) {
    printer.EndDoc(true);
    return false;
  }
  // The printable size, with the unprintable border taken as equal on opposite sides: 5100 wide
  // with an offset of 100 leaves 4900.
  const SIZE page{caps.physical_width - 2 * caps.physical_offset_x, caps.physical_height - 2 * caps.physical_offset_y};
  // The resolution is a divisor further down, so a device that reports none counts as 96 dpi.
  draw_print(printer, std::u16string(title.GetString(), std::size_t(title.GetLength())),
             caps.logpixelsx > 0 ? caps.logpixelsx : 96, page);
  return printer.EndPage() && printer.EndDoc();
}

void CKeloEditableGraphEditor::draw_print(canvas& dc, int dpi, const RECT& area, SIZE size) {
  print_scope keep(*this);
  KeloEGraphDrawContext ctx = print_context(dc, dpi, area, size);
  draw_print(ctx);
}

void CKeloEditableGraphEditor::draw_print(const CKeloEditableGraphPrintInfo& info) {
  if (!info.dc) return;
  print_scope keep(*this);
  KeloEGraphDrawContext ctx = print_context(*info.dc, info.dpi, info.page, info.size);
  // The negated tests refuse NaN too. The scope undoes the font and margin changes on this return
  // as well.
  if (!(info.scale.x > 0) || !(info.scale.y > 0) || !std::isfinite(info.scale.x) || !std::isfinite(info.scale.y))
    return;
  m_zoom = 1;
  m_origin = info.origin;
  m_scale = info.scale;
  const int gw = ctx.graph_area.right - ctx.graph_area.left, gh = ctx.graph_area.bottom - ctx.graph_area.top;
  // The pitch comes from the values the area will show: 500 pixels at scale 2 cover 250 units.
  // Even a small area asks for 3 divisions.
  graph_range r;
  if (normalize_scale(r, m_origin.x, m_origin.x + gw / m_scale.x, std::max(3, 1 + int(gw * 96.0 / info.dpi / 100)),
                      false))
    m_pitch.x = r.pitch;
  if (normalize_scale(r, m_origin.y, m_origin.y + gh / m_scale.y, std::max(3, 1 + int(gh * 96.0 / info.dpi / 100)),
                      false))
    m_pitch.y = r.pitch;
  // Calls draw directly, since draw_print(ctx) would fit the data and discard the requested scale.
  draw(ctx);
}

}  // namespace Kelo
