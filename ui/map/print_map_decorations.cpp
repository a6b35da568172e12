// The map page's decorations: the datasets' acknowledgements, the scale bar
// (under the map or inside each pane), the compass and the header and footer.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kernel/data/dataset_manager.h"
#include "kernel/foundation/text_utils.h"
#include "platform/ui/font_roles.h"
#include "ui/base/app_services.h"
#include "ui/map/print_map.h"
#include "ui/map/print_map_draw.h"

namespace Kelo {

namespace {

using print_draw::font_scope;
using print_draw::state_scope;

// Maps a null pointer to an empty string, since constructing a std::u16string straight from null
// is undefined.
std::u16string decoration_u16(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

}  // namespace

// Runs in two modes. With measure set nothing is drawn: the text blocks are stacked from the
// acknowledgement box's top, against the map's right edge, and their union is returned. With
// measure null the same blocks are drawn into the box that calc_layout stored from that
// measurement. Reads m_report's masks, so the report has to be filled before either call. False
// means there was no source of text or no width to set it in.
bool CKeloPrintMapBitmap::print_acknowledgement(kwin::canvas& dc, rect2i* measure) {
  const CKeloPrintLayout& page = m_layout.page;
  const rect2i& ack = m_layout.acknowledgement;
  kwin::CFont font;
  page.CreatePointFont(font, 6, false, false);
  font_scope scope(dc, font);
  int y = ack.top;
  // An empty rectangle on the right edge, so that the min and max in place can grow it to the left
  // and downwards from there.
  if (measure) *measure = {m_layout.map.right, y, m_layout.map.right, y};
  // Measuring wraps at the full map width. Drawing wraps at the width of the measured box, which
  // is that of the widest block.
  const int width = measure ? m_layout.map.right - m_layout.map.left : ack.right - ack.left;
  const int right = measure ? m_layout.map.right : ack.right;
  const dataset_manager_interface* all = datasets();
  // The user's own credit follows the datasets'.
  const CKeloString& user = UserCredit();
  if ((!all && user.IsEmpty()) || width <= 0) return false;
  state_scope state(dc);
  dc.SetBkMode(kwin::TRANSPARENT);
  dc.SetTextColor(kwin::RGB(0, 0, 0));
  constexpr kwin::UINT format = kwin::DT_WORDBREAK | kwin::DT_NOPREFIX;
  // Stacks one block below the last: DT_CALCRECT wraps the text and yields its size, then the
  // block is set flush right, half a millimetre lower. With right at 1000, a text 200 wide starts
  // at 800. Both modes advance y alike, which keeps the measured height valid for drawing.
  auto place = [&](const std::u16string& text) {
    kwin::RECT r{0, 0, width, 0};
    dc.DrawText(text, &r, format | kwin::DT_CALCRECT);
    y += page.ymm2px(0.5);
    const int w = r.right - r.left, h = r.bottom - r.top;
    kwin::RECT placed{right - w, y, right, y + h};
    if (measure) {
      measure->left = std::min<int>(measure->left, placed.left);
      measure->right = std::max<int>(measure->right, placed.right);
      measure->bottom = std::max<int>(measure->bottom, placed.bottom);
    } else {
      dc.DrawText(text, &placed, format);
    }
    y += h;
  };
  // Mask k belongs to dataset 2 + k, the same pairing fill_print_report uses when it sets the
  // bits. Without a dataset manager the loop is skipped and the user's credit alone is placed.
  for (int k = 0; all && k < 2; ++k) {
    const dataset_ptr dataset = all->get_dataset(2 + k);
    if (!dataset) continue;
    for (int i = 0; i < 32; ++i) {
      const char16_t* text = dataset->acknowledgement(i);
      // The bit says whether the report wants this text. The pointer is tested as well, because
      // the mask was made earlier and the text is fetched anew here.
      if ((m_report.acknowledgement_mask[k] & (1u << i)) && text) place(decoration_u16(text));
    }
  }
  if (!user.IsEmpty()) place(std::u16string(user.GetString(), std::size_t(user.GetLength())));
  return true;
}

// Draws the "1:n" label followed by a bar of four segments, or, with measure set, reports the
// space it needs without drawing. Callers measure first and then pass the widened result as rect,
// because drawing clips to rect. Returns false and leaves measure untouched when the pane has no
// usable scale number.
bool CKeloPrintMapBitmap::print_scale(kwin::canvas& dc, const rect2i& rect, const print_render_report::pane_info& pane,
                                      rect2i* measure) const {
  // Zero is scale_number's answer for a pane without a usable camera or height.
  const int number = scale_number(pane);
  if (number <= 0) return false;
  const CKeloPrintLayout& page = m_layout.page;
  char16_t digits[32];
  const std::u16string label = u"1:" + std::u16string(format_comma(int32_t(number), digits, 32));

  // Four segments of a round length: k x 10^e millimetres on the ground.
  double value = std::max(double(number) * 10, 1.0);
  int e = 0;
  while (value >= 10) {
    value /= 10;
    ++e;
  }
  int k = int(value + 0.5);
  // Rounding can reach 10, which has to become 1 with the next exponent. At 1:9,600 the value 9.6
  // gives k = 10, hence k = 1 and e = 5, a segment of 100 m.
  if (k == 10) k = 1, ++e;
  const char16_t* unit = u"mm";
  double factor = 1;
  int v = k;
  auto pow10 = [](int n) {
    int r = 1;
    while (n-- > 0) r *= 10;
    return r;
  };
  // Picks the largest unit that keeps v a whole number. factor is that unit in millimetres, so v *
  // factor is again the ground length of a segment.
  if (e >= 6) unit = u"km", factor = 1e6, v = k * pow10(e - 6);
  else if (e >= 3) unit = u"m", factor = 1e3, v = k * pow10(e - 3);
  else if (e >= 1) unit = u"cm", factor = 10, v = k * pow10(e - 1);
  // Ground length over scale number gives paper millimetres, then inches, then pixels. 300 m at
  // 1:25,000 is 12 mm, or 283 pixels at 600 per inch.
  const int u = int(page.horz_res * (v * factor / number) / 25.4 + 0.5);

  state_scope state(dc);
  dc.SetTextColor(kwin::RGB(0, 0, 0));
  dc.SetBkColor(kwin::RGB(255, 255, 255));
  dc.SetBkMode(kwin::TRANSPARENT);
  if (!measure) dc.IntersectClipRect(kwin::RECT{rect.left, rect.top, rect.right, rect.bottom});
  kwin::CFont label_font;
  page.CreatePointFont(label_font, 12, true, false);
  int label_width = 0;
  {
    font_scope scope(dc, label_font);
    const kwin::SIZE size = dc.GetTextExtent(label);
    label_width = size.cx;
    if (!measure) dc.TextOut(rect.left, (rect.top + rect.bottom - size.cy) / 2, label);
  }
  // The bar starts 5 mm after the label, so its position depends on the label's width in the bold
  // 12 point font; this is why measuring needs the font too.
  const int x0 = rect.left + label_width + page.xmm2px(5);
  const int t = std::max(1, page.xmm2px(1) / 10);
  const int h = page.ymm2px(1) * 3 / 4;
  // The middle line divides the drawing: numbers stand on it, ticks hang h below it, and the bar
  // fills the next h.
  const int ym = (rect.top + rect.bottom) / 2;
  if (measure) {
    *measure = rect;
    // Ends at the last tick. The number centred over that tick reaches further right, and the
    // callers add 5 mm to make room for it.
    measure->right = x0 + 4 * u + t;
    return true;
  }
  kwin::CFont small;
  page.CreatePointFont(small, 7, true, false);
  font_scope scope(dc, small);
  for (int i = 0; i <= 4; ++i) {
    // The digits and the minus sign of std::to_string are plain ASCII, so widening them char by
    // char is enough.
    const std::string number_text = std::to_string(i * v);
    const std::u16string text = std::u16string(number_text.begin(), number_text.end()) + unit;
    const kwin::SIZE size = dc.GetTextExtent(text);
    const int x = x0 + i * u;
    dc.TextOut(x - size.cx / 2, ym - size.cy, text);
    dc.FillSolidRect(kwin::RECT{x, ym, x + t, ym + h}, kwin::RGB(0, 0, 0));
  }
  // Runs to the far side of the last tick, hence the extra t.
  dc.FillSolidRect(kwin::RECT{x0, ym + h, x0 + 4 * u + t, ym + 2 * h}, kwin::RGB(0, 0, 0));
  return true;
}

// Puts a scale bar in the pane's lower left corner, in a strip 8 mm high that begins 3 mm from the
// edge. The bar is measured first so that the white backing can be sized to it; a pane without a
// scale gets no backing either.
void CKeloPrintMapBitmap::print_inline_scale(kwin::canvas& dc, const rect2i& pane_rect,
                                             const print_render_report::pane_info& pane) const {
  const CKeloPrintLayout& page = m_layout.page;
  const rect2i rect{pane_rect.left + page.xmm2px(3), pane_rect.bottom - page.ymm2px(8), pane_rect.right,
                    pane_rect.bottom};
  rect2i measured{0, 0, 0, 0};
  if (!print_scale(dc, rect, pane, &measured)) return;
  measured.right += page.xmm2px(5);
  const int top = measured.top + page.ymm2px(1);
  // The backing has to be painted before the scale, or it would cover it. It is about 1 mm lower
  // at the top and 1 mm shorter at the bottom than the strip.
  dc.FillSolidRect(kwin::RECT{measured.left - page.xmm2px(1), top, measured.right,
                              top + (measured.bottom - measured.top) - page.xmm2px(2)},
                   kwin::RGB(255, 255, 255));
  print_scale(dc, measured, pane, nullptr);
}

// Starts 1 mm inside the pane's left edge at its top and moves down past the text boxes that cover
// that column. y never moves up: after a box ending at 160, one ending at 140 changes nothing.
// Boxes without width, as calc_layout leaves them, are ignored.
point2i CKeloPrintMapBitmap::compass_position(const rect2i& pane_rect) const {
  point2i p{pane_rect.left + m_layout.page.xmm2px(1), pane_rect.top};
  for (int i = 0; i < 3; ++i) {
    const rect2i& r = m_layout.panel_text[i];
    // A text box that starts a little below the pane's top still covers the
    // compass's corner: what counts is that the box lies over the point's column.
    if (r.right > r.left && p.x >= r.left && p.x < r.right && p.y < r.bottom) p.y = r.bottom;
  }
  return p;
}

void CKeloPrintMapBitmap::print_compass(kwin::canvas& dc, const rect2i& pane_rect,
                                        const print_render_report::pane_info& pane) const {
  const CKeloPrintLayout& page = m_layout.page;
  const point2i start = compass_position(pane_rect);
  const int R = page.xmm2px(10);
  const int f = page.pt2px(14);
  // The centre keeps R + f away from the corner, so there is room for the letter outside the arms
  // whichever way the compass is turned.
  const double cx = start.x + page.xmm2px(2) + R + f;
  const double cy = start.y + page.ymm2px(2) + R + f;
  const rect2i& map = m_layout.map;
  state_scope state(dc);
  dc.IntersectClipRect(kwin::RECT{map.left, map.top, map.right, map.bottom});
  const int w = page.pt2px(0.25);
  const double alpha = -pane.heading;
  const kwin::COLORREF grey = kwin::RGB(128, 128, 128);
  kwin::CPen pen(kwin::PS_SOLID, w, grey);
  dc.SelectObject(&pen);
  kwin::CBrush black(kwin::RGB(0, 0, 0)), white(kwin::RGB(255, 255, 255));
  // Draws one arm as a black and a white triangle sharing the line from centre to tip. The
  // shoulders lie s forward and s to either side. y grows downwards, so theta = 0 points down the
  // page: tip (0, length), shoulders (-s, s) and (s, s).
  auto arm = [&](double theta, int length) {
    const int s = length / 5;
    const double sn = std::sin(theta), cs = std::cos(theta);
    auto at = [&](double dx, double dy) { return kwin::POINT{int(std::lround(cx + dx)), int(std::lround(cy + dy))}; };
    const kwin::POINT centre = at(0, 0), tip = at(length * sn, length * cs);
    const kwin::POINT side1 = at(-s * cs + s * sn, s * cs + s * sn);
    const kwin::POINT side2 = at(s * cs + s * sn, s * cs - s * sn);
    const kwin::POINT one[3] = {centre, tip, side1}, two[3] = {centre, tip, side2};
    dc.SelectObject(&black);
    dc.Polygon(one, 3);
    dc.SelectObject(&white);
    dc.Polygon(two, 3);
  };
  // The diagonal arms, at 85 percent of the length, go first so that the main arms drawn next lie
  // on top of them.
  for (int i = 0; i < 4; ++i) arm(alpha + std::numbers::pi / 4 + i * std::numbers::pi / 2, R * 17 / 20);
  for (int i = 0; i < 4; ++i) arm(alpha + i * std::numbers::pi / 2, R);

  // The letter N above the compass, turned with it; its face is the serif role.
  kwin::LOGFONTW lf;
  lf.lfHeight = f;
  lf.lfWeight = 900;
  lf.lfItalic = 1;
  // Tenths of a degree. The remainder keeps the sign of alpha, so a negative one is shifted by
  // 3600 to stay within 0 to 3599.
  int escapement = int(alpha * 180 / std::numbers::pi * 10 + 0.5) % 3600;
  if (escapement < 0) escapement += 3600;
  lf.lfEscapement = lf.lfOrientation = escapement;
  const char16_t face[] = u"Times New Roman";
  // std::end of the array lies past the terminating zero, so the terminator is copied along with
  // the name.
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  dc.SelectFont(lf);
  const kwin::SIZE extent = dc.GetTextExtent(std::u16string(u"N"));
  // The letter's upper left corner relative to the centre before turning: half its width to the
  // left, its height plus R above. The next lines rotate that point by alpha; at alpha = 0 the
  // letter stands centred over the upper arm.
  const double p = -(extent.cx / 2), q = -(extent.cy + R);
  const int x = int(std::lround(cx + p * std::cos(alpha) + q * std::sin(alpha)));
  const int y = int(std::lround(cy + q * std::cos(alpha) - p * std::sin(alpha)));
  dc.SetBkMode(kwin::TRANSPARENT);
  // The letter's outline filled black and stroked grey, on the page itself.
  auto* printer = dynamic_cast<CKeloPrintDC*>(&dc);
  // Outlining needs the cairo context of a print canvas. On other canvases the letter is written
  // as plain black text in the turned font selected above.
  cairo_t* cr = printer ? printer->page_context() : nullptr;
  if (!cr) {
    dc.SetTextColor(kwin::RGB(0, 0, 0));
    dc.TextOut(x, y, u"N");
    return;
  }
  cairo_save(cr);
  // The current path is not part of what cairo_save keeps, so leftovers would otherwise join the
  // clip rectangle.
  cairo_new_path(cr);
  cairo_rectangle(cr, map.left, map.top, map.right - map.left, map.bottom - map.top);
  cairo_clip(cr);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, kwin::resolve_face(lf.lfFaceName).c_str());
  // An absolute size is in device units, so f stays a pixel height and is not scaled as points.
  pango_font_description_set_absolute_size(desc, double(f) * PANGO_SCALE);
  pango_font_description_set_weight(desc, PANGO_WEIGHT_HEAVY);
  pango_font_description_set_style(desc, PANGO_STYLE_ITALIC);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  pango_layout_set_text(layout, "N", 1);
  // Translating before rotating makes the letter turn about its own corner, the point computed
  // above.
  cairo_translate(cr, x, y);
  // Escapement runs counterclockwise, while a positive cairo angle turns clockwise on a page whose
  // y grows downwards, hence the minus sign.
  cairo_rotate(cr, -escapement / 10.0 * std::numbers::pi / 180);
  pango_cairo_layout_path(cr, layout);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // Keeps the path, which the stroke below needs again.
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 128 / 255.0, 128 / 255.0, 128 / 255.0);
  // A quarter point can round to 0 pixels on a coarse page, and a stroke of zero width would leave
  // no outline.
  cairo_set_line_width(cr, std::max(w, 1));
  cairo_stroke(cr);
  g_object_unref(layout);
  cairo_restore(cr);
}

// Draws the panel texts into the boxes placed by calc_layout_header_footer, skipping hidden
// entries, those with a font size of 0 and boxes without width.
void CKeloPrintMapBitmap::print_header_footer(kwin::canvas& dc) {
  const CKeloPrintLayout& page = m_layout.page;
  state_scope state(dc);
  dc.SetBkMode(kwin::TRANSPARENT);
  for (int i = 0; i < print_panel_positions; ++i) {
    const print_panel_info& entry = m_panels[i];
    const int points = get_shape_font_size(entry.font);
    const rect2i& r = m_layout.header[i];
    if (!entry.show || points == 0 || r.right <= r.left) continue;
    kwin::CFont font;
    // Takes the box's final width, which may be smaller than the text first measured once
    // neighbours in a row have been separated.
    page.CreatePointFitFont(dc, font, points, entry.text, r.right - r.left, true, get_shape_font_bold(entry.font));
    font_scope scope(dc, font);
    const std::u16string text(entry.text.GetString(), size_t(entry.text.GetLength()));
    kwin::RECT box{r.left, r.top, r.right, r.bottom};
    // The same columns as layout_column: position 4 gives 1 and is centred in the bottom row.
    const kwin::UINT align = i % 3 == 0 ? kwin::DT_LEFT : i % 3 == 1 ? kwin::DT_CENTER : kwin::DT_RIGHT;
    dc.DrawText(text, &box, align | kwin::DT_TOP | kwin::DT_NOPREFIX | kwin::DT_SINGLELINE | kwin::DT_NOCLIP);
  }
}

}  // namespace Kelo
