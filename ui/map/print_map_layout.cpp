// The map page's layout: status panel entries, the bitmap below the
// resolution ceiling, header and footer, the bands under the map, and the
// render report of the view's panes.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "kernel/data/dataset_manager.h"
#include "ui/map/print_map.h"
#include "ui/map/print_map_draw.h"

namespace Kelo {

namespace {

// Positions 0 to 2 form the header row, later ones the footer row.
bool layout_is_top(int position) { return position < 3; }
int layout_column(int position) { return position % 3; }  // 0 left, 1 centre, 2 right
bool empty(const rect2i& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

// Builds the report from what a rendered bitmap says about itself; fill_print_report gets the same
// kind of report from a live view.
print_render_report print_report_of(const render_bitmap_info& info) {
  print_render_report report;
  report.pane_count = std::min(info.pane_count, render_bitmap_info::max_panes);
  for (unsigned i = 0; i < report.pane_count; ++i) {
    const render_bitmap_info::pane_info& from = info.panes[i];
    // The values are matched by position, so their order has to follow the field order of the
    // report's pane.
    report.panes[i] = {from.id, from.rect, from.d, from.a, from.heading};
  }
  // An index out of range falls back to 0, also when there are no panes. Readers therefore have to
  // compare active with pane_count before using it, as calc_layout does.
  report.active = info.active_pane < report.pane_count ? info.active_pane : 0;
  report.acknowledgement_mask[0] = info.acknowledgement_mask[0];
  report.acknowledgement_mask[1] = info.acknowledgement_mask[1];
  return report;
}

// Builds the report from the view's current panes and cameras, with the pane rectangles scaled
// from window to bitmap pixels. Whatever report held before is discarded. Without datasets the
// panes are still filled and the acknowledgement masks stay as initialised.
void fill_print_report(const glview& view, const size2i& bitmap, const dataset_manager_interface* datasets,
                       print_render_report& report) {
  report = print_render_report{};
  view3d_pane_id ids[4] = {-1, -1, -1, -1};
  const int count = std::clamp(view.pane_ids(ids), 0, 4);
  rect2i rects[4] = {};
  int window_w = 0, window_h = 0;
  for (int i = 0; i < count; ++i) {
    // A pane whose rectangle can't be had stays in the list with an empty one; scale_number then
    // uses the whole bitmap's height for it.
    if (!view.get_view_rect(rects[i], ids[i])) rects[i] = {0, 0, 0, 0};
    // The window's size is taken as the furthest right and bottom edge of the panes. If that is
    // zero, the next loop adds no pane, which also avoids dividing by zero.
    window_w = std::max(window_w, rects[i].right);
    window_h = std::max(window_h, rects[i].bottom);
  }
  for (int i = 0; i < count && window_w > 0 && window_h > 0; ++i) {
    print_render_report::pane_info& pane = report.panes[report.pane_count++];
    pane.id = ids[i];
    // Multiplies in 64 bits since the product of two pixel sizes can exceed an int. In a window
    // 1000 wide and a bitmap 4000 wide, 500 maps to 2000; panes sharing an edge map it to the same
    // pixel.
    auto x = [&](int v) { return int(int64_t(v) * bitmap.cx / window_w); };
    auto y = [&](int v) { return int(int64_t(v) * bitmap.cy / window_h); };
    pane.rect = {x(rects[i].left), y(rects[i].top), x(rects[i].right), y(rects[i].bottom)};
    camera_parameter3d camera;
    if (view.get_camera(camera, ids[i])) {
      // A camera without a target distance uses its altitude instead.
      pane.distance = camera.target_distance > 0 ? camera.target_distance : camera.location.alt;
      // Half the vertical field of view in radians, as scale_number expects: 60 degrees become 30,
      // about 0.52.
      pane.angle = camera.fovy.value / 2 * std::numbers::pi / 180;
      pane.heading = camera.heading.value;
    }
  }
  if (!datasets) return;
  for (int k = 0; k < 2; ++k) {
    const dataset_ptr dataset = datasets->get_dataset(2 + k);
    if (!dataset) continue;
    // Bit i is set when text i exists; print_acknowledgement tests the same bits.
    for (int i = 0; i < 32; ++i)
      if (dataset->acknowledgement(i)) report.acknowledgement_mask[k] |= 1u << i;
  }
}

// Order matters here: resolution, flags and panel texts have to be settled before pre_calc_layout,
// which reads all three. Negative flags mean that the view decides about scale and compass.
CKeloPrintMapBitmap::CKeloPrintMapBitmap(CKeloPrintDC& dc, const glview_ptr& view, const CKeloPrintMapLayout& layout,
                                         int flags, const print_panel_info* panels, size_t panel_count,
                                         int max_resolution)
    : m_dc(dc), m_view(view), m_layout(layout), m_draw_time(view ? view->shown_time() : systime::current_time()) {
  m_resolution = std::max(m_layout.page.horz_res, m_layout.page.vert_res);
  if (flags < 0) {
    flags = 0x7F;
    // Without a view nothing counts as shown, so both scale and compass flags are cleared.
    const uint32_t shown = m_view ? m_view->display_flags() : 0;
    if (!(shown & display_flag_scale)) flags &= ~(scale_flag | pane_scale_flag);
    if (!(shown & display_flag_compass)) flags &= ~(compass_flag | pane_compass_flag);
  }
  // Scales inside the panes replace the single one under the map, also when the caller asked for
  // both.
  if (flags & pane_scale_flag) flags &= ~scale_flag;
  m_flags = flags;
  if (m_flags & (panel_text_flag | header_footer_flag)) init_panel_info(panels, panel_count);
  // The lower bound of 1 lets the halving loop end: the resolution can fall to 0, which would
  // never get below a ceiling of 0.
  pre_calc_layout(std::max(max_resolution, 1));
}

CKeloPrintMapBitmap::~CKeloPrintMapBitmap() = default;

// Takes the view's status panel entries first, then lets the caller's replace them.
void CKeloPrintMapBitmap::init_panel_info(const print_panel_info* panels, size_t count) {
  for (int i = 0; i < print_panel_positions; ++i) {
    print_panel_info& entry = m_panels[i];
    entry = print_panel_info{};
    entry.position = i;
    view3d_status_panel_info shown;
    if (m_view && m_view->get_status_panel_info(i, shown)) {
      entry.text = shown.caption;
      // The space goes in only between two non-empty parts, so a lone caption or value gets no
      // stray blank.
      if (!shown.caption.IsEmpty() && !shown.value.IsEmpty()) entry.text += u" ";
      entry.text += shown.value;
      entry.show = !entry.text.IsEmpty();
    }
  }
  for (size_t k = 0; panels && k < count; ++k) {
    const print_panel_info& given = panels[k];
    if (given.position < 0 || given.position >= print_panel_positions) continue;
    print_panel_info& entry = m_panels[given.position];
    // Replaces the whole entry, not just its text. If a position is given twice, the later one
    // wins.
    entry = given;
    entry.show = !given.text.IsEmpty() && given.show;
  }
}

// Header and footer come first because they shrink page_rect, from which the map area is copied.
void CKeloPrintMapBitmap::pre_calc_layout(int max_resolution) {
  if (m_flags & header_footer_flag) calc_layout_header_footer();
  m_layout.map = m_layout.page.page_rect;
  // The band under the map holds the acknowledgements and the single scale
  // bar; without it the scale bar would fall off the page.
  if (m_flags & (acknowledgement_flag | scale_flag)) m_layout.map.bottom -= m_layout.page.pt2px(24);
  m_bitmap_width = std::max(0, m_layout.map.right - m_layout.map.left);
  m_bitmap_height = std::max(0, m_layout.map.bottom - m_layout.map.top);
  // A resolution equal to the ceiling is halved too. With 600 and a ceiling of 300 it goes to 300
  // and then 150, and a width of 4800 goes to 1200. Size and resolution shrink together, so the
  // printed size stays the same apart from rounding.
  while (m_resolution >= max_resolution) {
    m_resolution /= 2;
    m_bitmap_width = int(m_bitmap_width * 0.5);
    m_bitmap_height = int(m_bitmap_height * 0.5);
  }
}

// Works in passes: measure each text into a box at the origin, move the boxes to their row and
// column, take the rows off the page rectangle, then separate neighbours that collide.
void CKeloPrintMapBitmap::calc_layout_header_footer() {
  CKeloPrintLayout& page = m_layout.page;
  int top_height = 0, bottom_height = 0;
  for (int i = 0; i < print_panel_positions; ++i) {
    rect2i& r = m_layout.header[i];
    r = {0, 0, 0, 0};
    const print_panel_info& entry = m_panels[i];
    const int points = get_shape_font_size(entry.font);
    if (!entry.show || points == 0) continue;
    kwin::CFont font;
    page.CreatePointFont(font, points, true, get_shape_font_bold(entry.font));
    const size2i size = print_draw::text_block_extent(m_dc, font, entry.text);
    r = {0, 0, size.cx, size.cy};
    (layout_is_top(i) ? top_height : bottom_height) = std::max(layout_is_top(i) ? top_height : bottom_height, size.cy);
  }
  // A page rectangle reaching the paper's very end is drawn back to its initial bottom once there
  // is a footer to place.
  if (bottom_height > 0 && page.page_rect.bottom == page.page_height)
    page.page_rect.bottom = page.initial_page_rect.bottom;
  for (int i = 0; i < print_panel_positions; ++i) {
    rect2i& r = m_layout.header[i];
    const int h = r.bottom - r.top, w = r.right - r.left;
    if (layout_is_top(i)) {
      r.bottom = page.page_rect.top + top_height;
      // Header texts share a bottom edge, so a lower one sits next to the map; footer texts share
      // a top edge.
      r.top = r.bottom - h;
    } else {
      r.top = page.page_rect.bottom - bottom_height;
      r.bottom = page.page_rect.bottom;
    }
    if (w <= 0) continue;
    const rect2i& p = page.page_rect;
    r.left = layout_column(i) == 0 ? p.left : layout_column(i) == 1 ? (p.left + p.right - w) / 2 : p.right - w;
    r.right = std::min(r.left + w, p.right);
    r.left = std::max(r.left, p.left);
  }
  // Has to follow the placement above, which uses the outer edges. From here on the page rectangle
  // is what remains for the map and its band.
  page.page_rect.top += top_height;
  page.page_rect.bottom -= bottom_height;

  // Texts of one row that would overlap share the span in proportion to
  // their widths, with a gap on each side.
  const int gap = page.xmm2px(1);
  // Divides the span from a's left to b's right in proportion to the widths. With a = 0..600, b =
  // 500..900 and a gap of 10, the border falls at 540, so a ends at 530 and b starts at 550. Boxes
  // already two gaps apart are left alone.
  auto separate = [gap](rect2i& a, rect2i& b, bool a_centre, bool b_centre) {
    if (empty(a) || empty(b) || b.left - gap >= a.right + gap) return;
    int64_t a0 = a.left, a1 = a.right, b0 = b.left, b1 = b.right;
    // A centre text takes part with just the half facing its neighbour, so its other half stays in
    // place for the comparison with the other side.
    if (a_centre) a0 = a0 + (a1 - a0) / 2;
    else if (b_centre) b1 = b1 - (b1 - b0) / 2;
    const int64_t d = (a1 - a0) + (b1 - b0);
    if (d <= 0) return;
    a.right = int((a1 - a0) * (b1 - a0) / d - gap + a0);
    b.left = int(b1 - (b1 - b0) * (b1 - a0) / d + gap);
  };
  for (int row = 0; row < 6; row += 3) {
    rect2i* r = m_layout.header + row;
    separate(r[0], r[1], false, true);
    separate(r[1], r[2], true, false);
    // Left and right can meet directly when the centre is empty, a case the first two calls skip.
    separate(r[0], r[2], false, false);
  }
}

// Measures the acknowledgements and the scale bar on dc and stores the boxes used for drawing.
// Needs the map area from pre_calc_layout and a filled m_report.
void CKeloPrintMapBitmap::calc_layout(kwin::canvas& dc) {
  CKeloPrintLayout& page = m_layout.page;
  rect2i& map = m_layout.map;
  if (m_flags & acknowledgement_flag) {
    rect2i& ack = m_layout.acknowledgement;
    // print_acknowledgement starts stacking at this box's top, so it has to be set before
    // measuring.
    ack = {map.left, map.bottom, map.right, map.bottom};
    rect2i measured{0, 0, 0, 0};
    print_acknowledgement(dc, &measured);
    ack = measured;
    if (ack.bottom > page.page_rect.bottom) {
      // Moves the block up until it ends 1 mm above the page's bottom. With the page ending at
      // 6600, the block at 6650 and 24 pixels per millimetre, dy is 74.
      const int dy = ack.bottom - (page.page_rect.bottom - page.ymm2px(1));
      ack.top -= dy;
      ack.bottom -= dy;
    }
  }
  if (m_flags & scale_flag) {
    rect2i& scale = m_layout.scale;
    scale = {map.left + page.xmm2px(3), map.bottom, map.right, map.bottom + page.ymm2px(8)};
    rect2i measured{0, 0, 0, 0};
    const bool has_scale =
        m_report.pane_count > m_report.active && print_scale(dc, scale, m_report.panes[m_report.active], &measured);
    if (has_scale) {
      scale = measured;
      // Room for the right half of the last number, which the measurement leaves out.
      scale.right = std::min(scale.right + page.xmm2px(5), map.right);
    } else {
      // Clearing the flag also keeps the overlap test below from using a box that holds no scale.
      m_flags &= ~scale_flag;
    }
  }
  if ((m_flags & acknowledgement_flag) && (m_flags & scale_flag)) {
    rect2i& scale = m_layout.scale;
    const rect2i& ack = m_layout.acknowledgement;
    const bool overlap = scale.left < ack.right && ack.left < scale.right && scale.top < ack.bottom &&
                         ack.top < scale.bottom;
    if (overlap) {
      // Lifts the scale until it rests on the acknowledgements, and ends the map at its top. A
      // scale at 6400..6589 over a block starting at 6500 moves up 89, to 6311..6500, and the map
      // then ends at 6311.
      const int dy = scale.bottom - ack.top;
      scale.top -= dy;
      scale.bottom -= dy;
      map.bottom = scale.top;
    }
  }
  // Empty boxes at the map's corner; without width they don't push the compass down.
  for (rect2i& r : m_layout.panel_text) r = {map.left + page.xmm2px(1), map.top, map.left + page.xmm2px(1), map.top};
}

// Returns n of the scale 1:n, or 0 when the pane has no usable distance, angle or height.
int CKeloPrintMapBitmap::scale_number(const print_render_report::pane_info& pane) const {
  if (pane.distance <= 0 || pane.angle <= 0 || m_resolution <= 0) return 0;
  // Metres the pane shows over its height on paper (the bitmap's pixels are
  // printed at the bitmap's resolution).
  const int height = pane.rect.bottom > pane.rect.top ? pane.rect.bottom - pane.rect.top : m_bitmap_height;
  if (height <= 0) return 0;
  // Ground height over paper height, both in millimetres. With a tangent of 0.5 and a distance of
  // 1000 m the pane shows 1000 m; 600 pixels at 150 per inch are 101.6 mm, which gives 1:9843.
  const double n = std::tan(pane.angle) * 2 * pane.distance * 1000 / (height * 25.4 / m_resolution) + 0.5;
  // Checked before the conversion, since casting a double beyond int's range is undefined. A NaN
  // fails both comparisons and also gives 0.
  return n >= 1 && n < 2147483647.0 ? int(n) : 0;
}

}  // namespace Kelo
