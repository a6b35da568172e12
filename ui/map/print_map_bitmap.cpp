// The map page: rendering the view into the bitmap, laying out and printing
// the page, the map itself, the panel texts and their backgrounds.
#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "kernel/foundation/last_error.h"
#include "kernel/foundation/syslog.h"
#include "platform/ui/dc.h"
#include "ui/controls/drawing_surfaces.h"
#include "ui/controls/print_texts.h"
#include "ui/framework/kelo_app.h"
#include "ui/map/map_texts.h"
#include "ui/map/print_map.h"
#include "ui/map/print_map_draw.h"

namespace Kelo {

namespace print_draw {

// Splits at line feeds and drops carriage returns, so "a\r\nb" gives "a" and "b". The result has
// at least one line, an empty one for an empty text.
std::vector<std::u16string> lines_of(const CKeloString& text) {
  std::vector<std::u16string> lines(1);
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] == u'\n') lines.emplace_back();
    else if (text[i] != u'\r') lines.back() += text[i];
  }
  return lines;
}

// The widest line by the sum of the line heights, measured with the font currently selected, so
// the caller selects it first.
size2i lines_extent(kwin::canvas& dc, const std::vector<std::u16string>& lines) {
  size2i size{0, 0};
  for (const std::u16string& line : lines) {
    const kwin::SIZE s = dc.GetTextExtent(line);
    size.cx = std::max(size.cx, int(s.cx));
    size.cy += s.cy;
  }
  return size;
}

size2i text_block_extent(kwin::canvas& dc, kwin::CFont& font, const CKeloString& text) {
  font_scope scope(dc, font);
  return lines_extent(dc, lines_of(text));
}

}  // namespace print_draw

namespace {

using print_draw::colorref;
using print_draw::font_scope;
using print_draw::state_scope;

// Larger bitmaps are refused as not enough memory (2 GiB of pixels).
constexpr int64_t max_bitmap_bytes = int64_t(1) << 31;

// Positions run row by row: 0 to 2 at the top, 3 to 5 at the bottom. Position 4 is thus the bottom
// row's column 1, the centre.
bool is_top(int position) { return position < 3; }
int column(int position) { return position % 3; }
// Edges are exclusive: boxes that only touch, one ending at 10 and the other starting there, do
// not overlap.
bool overlaps(const rect2i& a, const rect2i& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

const dataset_manager_interface* CKeloPrintMapBitmap::datasets() const {
  // The separate flag lets a caller set null to mean no datasets, rather than falling back to the
  // application's.
  return m_datasets_set ? m_datasets : dataset_mgr().get();
}

bool CKeloPrintMapBitmap::Create(view3d_pane_id pane, const systime* time) {
  kwin::CDC dc;
  dc.CreateCompatibleDC(nullptr);
  return render(dc, nullptr, false, pane, time);
}

bool CKeloPrintMapBitmap::Create(kwin::CDC& dc, render_bitmap_context& context, view3d_pane_id pane,
                                 const systime* time) {
  return render(dc, &context, true, pane, time);
}

// Provides a bitmap of the planned size, lets the view draw into it directly or through the
// context, and records which panes it shows. On failure it sets the message on the print DC and
// returns false.
bool CKeloPrintMapBitmap::render(kwin::CDC& dc, render_bitmap_context* context, bool keep_bitmap,
                                 view3d_pane_id pane, const systime* time) {
  // Cleared first so that print_map() refuses the bitmap if this render fails, even when an
  // earlier one succeeded.
  m_rendered = false;
  const int w = m_bitmap_width, h = m_bitmap_height;
  const bool kept = keep_bitmap && m_bitmap.bits() && m_bitmap.size().cx == w && m_bitmap.size().cy == h;
  if (!kept) {
    // Calculated in 64 bits because the product can exceed an int: 30000 x 20000 pixels need 2.4
    // billion bytes and are refused, while exactly 2 GiB passes.
    const bool too_large = int64_t(w) * h * 4 > max_bitmap_bytes;
    if (too_large) set_last_error(win_error::not_enough_memory);
    else if (w <= 0 || h <= 0) set_last_error(win_error::invalid_parameter);
    if (too_large || w <= 0 || h <= 0 || !m_bitmap.create32({w, h})) {
      KeloSysLog(syslog_error, "PrintBitmap: createBitmap(%d, %d): %d\n", w, h, int(get_last_error()));
      m_dc.SetErrorMessage(map_text::text(print_text::createBitmapFailed));
      return false;
    }
  }
  render_bitmap_info info;
  bool rendered = false;
  // A null result means the selection failed, so previous serves both as the success test and as
  // the object to put back.
  kwin::CBitmap* previous = dc.SelectObject(&m_bitmap);
  if (!m_view || !previous) {
    set_last_error(win_error::invalid_handle);
  } else if (!context) {
    rendered = m_view->renderToBitmap(dc, w, h, m_resolution, info, m_draw_time, time, pane);
  } else {
    // The context is recreated only when it is too small. It may therefore be larger than the
    // bitmap, which is why the copy below steps by its stride and not by w * 4.
    if (context->width() < w || context->height() < h) rendered = context->create(w, h);
    else rendered = context->pixels() != nullptr;
    if (!rendered) set_last_error(win_error::not_enough_memory);
    context->set_resolution(m_resolution);
    rendered = rendered && m_view->renderToBitmap(size2i{w, h}, *context, info, m_draw_time, time, pane);
    if (rendered) {
      // The context's rows run from the top, the bitmap's from the bottom.
      auto* bits = static_cast<uint8_t*>(m_bitmap.bits());
      // Row 0 of the context goes to row h - 1 of the bitmap.
      for (int row = 0; row < h; ++row)
        std::memcpy(bits + size_t(h - 1 - row) * size_t(w) * 4,
                    context->pixels() + size_t(row) * size_t(context->stride()), size_t(w) * 4);
    }
  }
  if (previous) dc.SelectObject(previous);
  // Completes batched GDI drawing before the bitmap's memory is accessed directly.
  kwin::GdiFlush();
  if (!rendered) {
    KeloSysLog(syslog_error, "PrintBitmap: renderToBitmap failed: %d\n", int(get_last_error()));
    m_dc.SetErrorMessage(map_text::text(print_text::renderFailed));
    return false;
  }
  if (info.pane_count > 0) m_report = print_report_of(info);
  else fill_print_report(*m_view, {w, h}, datasets(), m_report);
  // Fresh pixels hold no panel backgrounds yet, so the next print has to blend them again.
  m_blended = false;
  m_rendered = true;
  return true;
}

// The order matters: calc_layout() places the rectangles, and print_map() then fills the pane
// rectangles that the compasses, inline scales and pane texts use. Those are drawn later so that
// they lie on top of the map. If the map fails, the compasses are left out, but the other parts
// are still attempted and the result is false.
bool CKeloPrintMapBitmap::Print(CKeloPrintDC& printer) {
  calc_layout(printer);
  const bool printed = print_map(printer);
  if (printed) {
    for (unsigned i = 0; i < m_report.pane_count; ++i) {
      // The pane flag gives each pane a compass; the plain flag gives one to the active pane only.
      if ((m_flags & pane_compass_flag) || ((m_flags & compass_flag) && i == m_report.active))
        print_compass(printer, m_layout.pane[i], m_report.panes[i]);
    }
  }
  if (m_flags & acknowledgement_flag) print_acknowledgement(printer, nullptr);
  if (m_flags & pane_scale_flag) {
    for (unsigned i = 0; i < m_report.pane_count; ++i) print_inline_scale(printer, m_layout.pane[i], m_report.panes[i]);
  } else if ((m_flags & scale_flag) && m_report.pane_count > m_report.active) {
    print_scale(printer, m_layout.scale, m_report.panes[m_report.active], nullptr);
  }
  if (m_flags & header_footer_flag) print_header_footer(printer);
  if (m_flags & panel_text_flag) print_panel_text(printer, nullptr);
  print_per_pane_text(printer, nullptr);
  return printed;
}

// Cuts the bitmap to the map's aspect, maps the panes to the page, blends the text backgrounds
// into the pixels, paints the image and frames the panes. Returns false before touching the page
// when there is no rendered bitmap or the map rectangle is empty.
bool CKeloPrintMapBitmap::print_map(CKeloPrintDC& dc) {
  const int W = m_bitmap.size().cx, H = m_bitmap.size().cy;
  if (!m_rendered) return false;
  const rect2i& map = m_layout.map;
  const int64_t mw = map.right - map.left, mh = map.bottom - map.top;
  if (W <= 0 || H <= 0 || mw <= 0 || mh <= 0) return false;
  // The bitmap cut to the map's aspect, centred.
  rect2i source{0, 0, W, H};
  // Cross-multiplied to compare aspects without fractions. A 4000 x 3000 bitmap for a 2000 x 1000
  // map loses 3000 - 1000 * 4000 / 2000 = 1000 rows, leaving rows 500 to 2500.
  if (mh * W < H * mw) {
    const int d = int(H - mh * W / mw);
    source.top = d / 2;
    source.bottom = source.top + (H - d);
  } else {
    // The map is narrower than the bitmap: for a 1000 x 1000 map, 4000 x 3000 loses 1000 columns,
    // leaving 500 to 3500.
    const int d = int(W - H * mw / mh);
    source.left = d / 2;
    source.right = source.left + (W - d);
  }
  const int sw = source.right - source.left, sh = source.bottom - source.top;
  if (sw <= 0 || sh <= 0) return false;
  // Each edge is converted on its own instead of adding a scaled width, so panes that share a
  // bitmap edge share the page edge too, without a rounding gap.
  auto page_x = [&](int x) { return int(map.left + int64_t(x - source.left) * mw / sw); };
  auto page_y = [&](int y) { return int(map.top + int64_t(y - source.top) * mh / sh); };
  // All four are reset so that a pane from an earlier print with more panes doesn't linger.
  for (unsigned i = 0; i < 4; ++i) m_layout.pane[i] = {0, 0, 0, 0};
  for (unsigned i = 0; i < m_report.pane_count; ++i) {
    const rect2i& p = m_report.panes[i].rect;
    // A pane is limited to the part that survived the cut; one that lies wholly outside gets an
    // empty rectangle.
    rect2i r{std::max(p.left, source.left), std::max(p.top, source.top), std::min(p.right, source.right),
             std::min(p.bottom, source.bottom)};
    m_layout.pane[i] = r.right > r.left && r.bottom > r.top
                           ? rect2i{page_x(r.left), page_y(r.top), page_x(r.right), page_y(r.bottom)}
                           : rect2i{0, 0, 0, 0};
  }
  // Panel backgrounds go into the bitmap once, however often it is printed.
  if ((m_flags & panel_text_flag) && !m_blended) {
    // Panels come first because print_per_pane_text() avoids the boxes stored here. Blending twice
    // would deepen the colour: black at alpha 128 takes a white byte to 127, then to 63.
    print_panel_text(dc, &source);
    print_per_pane_text(dc, &source);
    m_blended = true;
  }
  cairo_t* cr = dc.page_context();
  bool stretched = false;
  if (!cr) {
    set_last_error(win_error::invalid_handle);
  } else {
    // The bitmap's pixels scaled onto the map rectangle by the page itself,
    // so the page holds the bitmap at its own resolution.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, sw, sh);
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
      const auto* bits = static_cast<const uint8_t*>(m_bitmap.bits());
      uint8_t* out = cairo_image_surface_get_data(image);
      const int stride = cairo_image_surface_get_stride(image);
      // The bitmap's rows run from the bottom and cairo's from the top. With H = 3000 and
      // source.top = 500, the first image row is read from bitmap row 2499.
      for (int y = 0; y < sh; ++y)
        std::memcpy(out + size_t(y) * stride, bits + (size_t(H - 1 - (source.top + y)) * W + source.left) * 4,
                    size_t(sw) * 4);
      // The pixels were written behind cairo's back, so it must be told before the surface is
      // used.
      cairo_surface_mark_dirty(image);
      cairo_save(cr);
      // The clip keeps filtered edge pixels inside the map rectangle. After the scale one user
      // unit is one image pixel: 4000 pixels on a map 2000 wide use a factor of 0.5.
      cairo_rectangle(cr, map.left, map.top, double(mw), double(mh));
      cairo_clip(cr);
      cairo_translate(cr, map.left, map.top);
      cairo_scale(cr, double(mw) / sw, double(mh) / sh);
      cairo_set_source_surface(cr, image, 0, 0);
      // The filter belongs to the current source pattern, so it has to be set after the source.
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint(cr);
      cairo_restore(cr);
      // A cairo context keeps its first error, so one check after the whole sequence is enough.
      stretched = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
      if (!stretched) set_last_error(win_error::gen_failure);
    } else {
      set_last_error(win_error::not_enough_memory);
    }
    cairo_surface_destroy(image);
  }
  if (!stretched) {
    KeloSysLog(syslog_error, "PrintBitmap: StretchDIBits failed: %d\n", int(get_last_error()));
    dc.SetErrorMessage(map_text::text(print_text::stretchFailed));
    return false;
  }
  kwin::CPen pen(kwin::PS_SOLID, m_layout.page.pt2px(0.75), kwin::RGB(0, 0, 0));
  state_scope state(dc);
  dc.SelectObject(&pen);
  // Without the null brush Rectangle would fill the panes and cover the map just painted.
  dc.SelectStockObject(kwin::NULL_BRUSH);
  for (unsigned i = 0; i < m_report.pane_count; ++i) {
    const rect2i& r = m_layout.pane[i];
    if (r.right > r.left && r.bottom > r.top) dc.Rectangle(r.left, r.top, r.right, r.bottom);
  }
  return true;
}

// Runs in two passes over the same geometry. With a source rectangle it only blends the
// backgrounds into the bitmap; with null it only draws the texts on the page. Sharing the
// calculation keeps each text on its background.
void CKeloPrintMapBitmap::print_panel_text(kwin::canvas& dc, const rect2i* source) {
  const CKeloPrintLayout& page = m_layout.page;
  const rect2i& map = m_layout.map;
  state_scope state(dc);
  if (!source) dc.IntersectClipRect(kwin::RECT{map.left, map.top, map.right, map.bottom});
  // Pane scales take the bottom 8 mm, so the lower panels move up by that much.
  const int available_bottom = map.bottom - ((m_flags & pane_scale_flag) ? page.ymm2px(8) : 0);
  const int m = page.xmm2px(1), n = page.xmm2px(2);
  dc.SetBkMode(kwin::TRANSPARENT);
  for (int i = 0; i < print_panel_positions; ++i) {
    const print_panel_info& entry = m_panels[i];
    const int points = get_shape_font_size(entry.font);
    if (!entry.show || points == 0) continue;
    kwin::CFont font;
    page.CreatePointFont(font, points, true, get_shape_font_bold(entry.font));
    font_scope scope(dc, font);
    const std::vector<std::u16string> lines = print_draw::lines_of(entry.text);
    const size2i size = print_draw::lines_extent(dc, lines);
    const int y = is_top(i) ? map.top + m : available_bottom - m - size.cy;
    const int x = column(i) == 0   ? map.left + n
                  : column(i) == 1 ? (map.left + map.right - size.cx) / 2
                                   : map.right - n - size.cx;
    // The box extends about 1 mm beyond the text at the sides and 0.5 mm above and below. It is
    // stored because the pane texts have to keep clear of it.
    const rect2i box{x - n / 2, y - m / 2, x + size.cx + n / 2, y + size.cy + m / 2};
    m_layout.panel_text[i] = box;
    if (source) fill_panel_back(box, *source, entry.background);
    else draw_halo_text(dc, x, y, lines, entry.halo, entry.text_colour);
  }
}

// Has the same two passes as print_panel_text() and relies on the pane rectangles and panel boxes
// already being set.
void CKeloPrintMapBitmap::print_per_pane_text(kwin::canvas& dc, const rect2i* source) {
  const CKeloPrintLayout& page = m_layout.page;
  const int m = page.xmm2px(1), n = page.xmm2px(2);
  for (unsigned p = 0; p < m_report.pane_count; ++p) {
    for (const CKeloPrintMapText& t : m_texts) {
      if (t.pane != m_report.panes[p].id || t.text.IsEmpty()) continue;
      const rect2i& pane = m_layout.pane[p];
      rect2i r = pane;
      if (m_flags & pane_scale_flag) r.bottom -= page.ymm2px(8);
      for (int i = 0; i < print_panel_positions; ++i) {
        const rect2i& panel = m_layout.panel_text[i];
        // Empty boxes are skipped. An overlapping top panel lowers the upper limit and a bottom
        // panel raises the lower one: a pane from 0 to 1000 with a top panel ending at 80 leaves
        // 80 to 1000.
        if (panel.right <= panel.left || panel.bottom <= panel.top || !overlaps(panel, r)) continue;
        if (is_top(i)) r.top = std::max(r.top, panel.bottom);
        else r.bottom = std::min(r.bottom, panel.top);
      }
      const int points = get_shape_font_size(t.font);
      // A text is left out when the panels leave no height for it.
      if (r.top >= r.bottom || points == 0) continue;
      state_scope state(dc);
      // Intersected clips accumulate, so each text has its own state scope; otherwise the clip of
      // one pane would cut the texts of the next.
      if (!source) dc.IntersectClipRect(kwin::RECT{pane.left, pane.top, pane.right, pane.bottom});
      dc.SetBkMode(kwin::TRANSPARENT);
      kwin::CFont font;
      page.CreatePointFont(font, points, true, get_shape_font_bold(t.font));
      font_scope scope(dc, font);
      const std::vector<std::u16string> lines = print_draw::lines_of(t.text);
      const size2i size = print_draw::lines_extent(dc, lines);
      // The offset is added after the anchor is chosen, so 10 means ten pixels below the top
      // margin and -10 ten pixels above the bottom one.
      int y = t.y_offset > 0 ? r.top + m : t.y_offset == 0 ? (r.top + r.bottom - size.cy) / 2 : r.bottom - m - size.cy;
      int x = t.x_offset > 0 ? r.left + n : t.x_offset == 0 ? (r.left + r.right - size.cx) / 2 : r.right - n - size.cx;
      y += t.y_offset;
      x += t.x_offset;
      if (source) {
        // The fill works on bitmap memory, which the canvas clip doesn't affect, so the box is
        // limited to the free area here.
        const rect2i box{std::max(x - n / 2, r.left), std::max(y - m / 2, r.top),
                         std::min(x + size.cx + n / 2, r.right), std::min(y + size.cy + m / 2, r.bottom)};
        fill_panel_back(box, *source, t.background);
      } else {
        draw_halo_text(dc, x, y, lines, t.halo, t.text_colour);
      }
    }
  }
}

// Blends a box given in page pixels into the bitmap, using the inverse of the mapping in
// print_map(). Nothing is done for a fully transparent colour.
void CKeloPrintMapBitmap::fill_panel_back(const rect2i& box, const rect2i& source, const color_4<float>& colour) {
  const int alpha = print_draw::byte_of(colour.alpha);
  if (alpha == 0) return;
  const rect2i& map = m_layout.map;
  const int64_t mw = map.right - map.left, mh = map.bottom - map.top;
  if (mw <= 0 || mh <= 0) return;
  const int sw = source.right - source.left, sh = source.bottom - source.top;
  // With the map at 100 and 2000 wide over a source 4000 wide from 0, page x 600 becomes 500 *
  // 4000 / 2000 = 1000.
  auto bx = [&](int x) { return int(source.left + (x - map.left) * int64_t(sw) / mw); };
  auto by = [&](int y) { return int(source.top + (y - map.top) * int64_t(sh) / mh); };
  // Limiting the box to the source, which lies inside the bitmap, keeps the writes below within
  // its memory.
  const int x0 = std::max(source.left, bx(box.left)), x1 = std::min(bx(box.right), source.right);
  const int y0 = std::max(source.top, by(box.top)), y1 = std::min(by(box.bottom), source.bottom);
  if (x0 >= x1 || y0 >= y1) return;
  const int W = m_bitmap.size().cx, H = m_bitmap.size().cy;
  auto* bits = static_cast<uint8_t*>(m_bitmap.bits());
  // Blue, green, red is the byte order of the bitmap's pixels; the fourth byte is left as it is.
  const int c[3] = {print_draw::byte_of(colour.blue), print_draw::byte_of(colour.green),
                    print_draw::byte_of(colour.red)};
  for (int y = y0; y < y1; ++y) {
    uint8_t* row = bits + size_t(H - 1 - y) * size_t(W) * 4;  // rows from the bottom
    for (int x = x0; x < x1; ++x)
      for (int k = 0; k < 3; ++k) {
        // A colour of 200 at alpha 128 over 100 gives (25600 + 12700) / 255 = 150.
        const int sum = c[k] * alpha + row[x * 4 + k] * (255 - alpha);
        row[x * 4 + k] = uint8_t(sum > 0xFE00 ? 255 : sum / 255);
      }
  }
}

// Draws the halo as copies of the text shifted by one pixel in eight directions, then the text
// itself over them. An opaque halo goes straight to the canvas, a partly transparent one through a
// surface, and alpha 0 draws none.
void CKeloPrintMapBitmap::draw_halo_text(kwin::canvas& dc, int x, int y, const std::vector<std::u16string>& lines,
                                         const color_4<float>& halo, const color_4<float>& text) const {
  const int alpha = print_draw::byte_of(halo.alpha);
  auto draw_lines = [&](kwin::canvas& target, int left, int top) {
    for (const std::u16string& line : lines) {
      target.TextOut(left, top, line);
      // Steps by the height measured on the target, so the right font must already be selected
      // there.
      top += target.GetTextExtent(line).cy;
    }
  };
  static constexpr int offsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  if (alpha == 255) {
    dc.SetTextColor(colorref(halo));
    for (const auto& o : offsets) draw_lines(dc, x + o[0], y + o[1]);
  } else if (alpha > 0) {
    // A half-transparent halo: drawn on a key-coloured surface, given alpha
    // except on the key, and blended onto the page.
    const size2i size = print_draw::lines_extent(dc, lines);
    CKeloAlphaDC surface;
    // The surface is one pixel larger on each side to hold the shifted copies. If it can't be
    // created, the halo is left out and the text is still drawn.
    if (surface.create({size.cx + 2, size.cy + 2})) {
      constexpr kwin::COLORREF key = kwin::RGB(1, 0, 0);
      surface.FillSolidRect(kwin::RECT{0, 0, size.cx + 2, size.cy + 2}, key);
      surface.SelectFont(dc.GetCurrentFont());
      surface.SetBkMode(kwin::TRANSPARENT);
      surface.SetTextColor(colorref(halo));
      // Collecting all eight copies before blending matters: blended one by one, their overlaps
      // would come out denser than the rest.
      for (const auto& o : offsets) draw_lines(surface, 1 + o[0], 1 + o[1]);
      surface.fill_alpha(128, key);
      kwin::BLENDFUNCTION blend;
      blend.SourceConstantAlpha = 255;
      blend.AlphaFormat = kwin::AC_SRC_ALPHA;
      // The text starts at (1, 1) on the surface, so placing it at x - 1, y - 1 lines the halo up
      // with the text drawn below.
      dc.AlphaBlend(x - 1, y - 1, size.cx + 2, size.cy + 2, &surface, 0, 0, size.cx + 2, size.cy + 2, blend);
    }
  }
  dc.SetTextColor(colorref(text));
  draw_lines(dc, x, y);
}

}  // namespace Kelo
