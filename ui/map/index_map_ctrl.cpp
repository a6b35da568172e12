/*
 * Shows a world image in a chosen map projection, with optional graticule, line and location
 * cross, and lets the user pan, zoom and pick points. Setters and mouse handlers only record
 * state, set flags and invalidate; paint() does the work. It keeps two bitmaps: m_surface holds
 * the map with its graticule, and m_lineBitmap is a copy with the line on top. The flags tell
 * paint() whether to reproject everything, scroll what it has, redraw the line or just copy a
 * bitmap. Pixel offsets run from the left and the bottom of the world, and m_offset is the world
 * pixel at the window's middle.
 */
#include "ui/map/index_map_ctrl.h"

#include <wx/window.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/ui/beep.h"
#include "platform/ui/custom_window.h"
#include "platform/ui/dc.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/cursors.h"
#include "ui/controls/map_tool_services.h"
#include "ui/controls/wnd_class.h"
#include "ui/map/sphere_interpolate.h"
#include "platform/ui/control_codes.h"

namespace Kelo {

using namespace kwin;

namespace {

const char16_t* const index_map_class = u"KeloIndexMapCtrl";
constexpr UINT mb_iconwarning = 0x30;
constexpr int canvas_width_limit = 8192;
using std::numbers::pi;
constexpr double degree = pi / 180;
// 1e-12 inside the map's edge at the 180-degree meridian.
constexpr double meridian_edge = 3.141592653588793;

using kwin::point_of;

bool default_loader(image_buffer& image) {
  return image.load(keloview_module(), 100u, "JPG", 0) && raster_of(image);
}

// The static inside the function is built on first use, so the loader is ready however early it is
// asked for.
CKeloIndexMapCtrl::image_loader& world_image_loader() {
  static CKeloIndexMapCtrl::image_loader l = default_loader;
  return l;
}

// The height of a DIB can be negative to mark its row order, so the absolute value is taken.
bgr_raster raster_of(CKeloDIBSection& dib) {
  bgr_raster r;
  r.bits = static_cast<std::uint8_t*>(dib.bits());
  r.width = dib.size().cx;
  r.height = std::abs(dib.size().cy);
  r.stride = dib_stride(r.width, 24);
  r.bytes_per_pixel = 3;
  return r;
}

// A surface of the right size is kept with its pixels, which scrolling relies on. With another
// size the old pixels are lost and the caller must draw everything again.
bool make_surface(CKeloDIBSection& dib, SIZE client) {
  if (dib.GetSafeHandle() && dib.size().cx == client.cx && dib.size().cy == client.cy) return true;
  dib.DeleteObject();
  return dib.create24(client);
}

}  // namespace

// An empty loader restores the default one. A control that has already tried to load its image
// keeps that result, so a change reaches only controls not yet painted.
CKeloIndexMapCtrl::image_loader CKeloIndexMapCtrl::set_world_image_loader(image_loader l) {
  image_loader previous = world_image_loader();
  world_image_loader() = l ? std::move(l) : image_loader(default_loader);
  return previous;
}

CKeloIndexMapCtrl::CKeloIndexMapCtrl() {
  KeloRegisterWndClass(index_map_class, nullptr, LoadFingerCursor(), CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_GLOBALCLASS,
                       GetSysColor(COLOR_WINDOW));
}

CKeloIndexMapCtrl::~CKeloIndexMapCtrl() = default;

int CKeloIndexMapCtrl::Create(unsigned long style, const RECT& rect, CWnd* parent, unsigned id) {
  return CreateEx(0, index_map_class, u"", static_cast<DWORD>(style), rect, parent ? parent->GetSafeHwnd() : HWND{},
                  static_cast<int>(id));
}

bool CKeloIndexMapCtrl::toggle_flag(int bits) {
  m_flags ^= bits;
  return (m_flags & bits) == bits;
}

// True only when the given bits really changed, which callers use to skip needless repaints.
// Setting bit 2 on 0 gives true; setting it again gives false.
bool CKeloIndexMapCtrl::set_flag(int bits, bool on) {
  const int before = m_flags;
  m_flags = on ? m_flags | bits : m_flags & ~bits;
  return (before ^ m_flags) == bits;
}

void CKeloIndexMapCtrl::invalidate() {
  if (GetSafeHwnd()) InvalidateRect(GetSafeHwnd(), nullptr, false);
}

// The number is range-checked before the cast, so m_projection holds a valid type. Choosing the
// current type succeeds without a repaint.
bool CKeloIndexMapCtrl::set_projection_type(int type) {
  if (type < 0 || type >= projection_type_count) return false;
  if (type != m_projection) {
    m_flags |= flag_reproject;
    m_projection = static_cast<ProjectionType>(type);
    invalidate();
  }
  return true;
}

// Reference and location mode exclude each other, so entering one clears the other. False means
// that nothing changed, either because the mode was already so or because it is not enabled.
bool CKeloIndexMapCtrl::set_reference_mode(bool on) {
  if (on == is_reference_mode() || !is_reference_enabled()) return false;
  m_flags ^= flag_reference;
  m_flags &= ~flag_location_mode;
  return true;
}

bool CKeloIndexMapCtrl::set_location_mode(bool on) {
  if (on == is_location_mode()) return false;
  m_flags ^= flag_location_mode;
  m_flags &= ~flag_reference;
  return true;
}

bool CKeloIndexMapCtrl::show_latlon_line(bool show) {
  if (set_flag(flag_graticule, show)) {
    // The graticule is drawn into the map surface itself, so hiding it means building the surface
    // anew.
    m_flags |= flag_reproject;
    invalidate();
  }
  return true;
}

bool CKeloIndexMapCtrl::enable_location(bool show) {
  // The cross is drawn on the target after the bitmap, so a plain repaint shows or removes it.
  if (set_flag(flag_location, show)) invalidate();
  return true;
}

bool CKeloIndexMapCtrl::set_location(const latlon& where) {
  // Written as a negated range so that a NaN latitude is refused too.
  if (!(where.lat >= -pi / 2 && where.lat <= pi / 2)) return false;
  // Longitude is brought into the range above -180 up to and including 180 degrees: 190 becomes
  // -170, and -180 becomes 180. An infinite or NaN longitude ends as NaN and is refused below.
  latlon p{where.lat, std::remainder(where.lon, 2 * pi)};
  if (p.lon <= -pi) p.lon += 2 * pi;
  if (!std::isfinite(p.lon)) return false;
  if (p != m_location) {
    m_location = p;
    invalidate();
  }
  return true;
}

index_map_layout CKeloIndexMapCtrl::layout() const {
  return {m_offset.x, m_offset.y, m_clientSize.cx, m_clientSize.cy, m_worldSize.cx, m_worldSize.cy};
}

// The projection is built from the current world size and centre, so one made before either
// changes is out of date.
std::unique_ptr<proj_map> CKeloIndexMapCtrl::create() const {
  return create_index_projection(m_projection, m_worldSize.cx, m_worldSize.cy, m_center);
}

bool CKeloIndexMapCtrl::get_location_from_point(const POINT& point, latlon& out) const {
  // There is no surface until a paint has succeeded, and before that the layout means nothing.
  if (!m_surface.GetSafeHandle()) return false;
  return create()->xy2bl(layout().plane_of(point.x, point.y), out);
}

// ---- the line

bool CKeloIndexMapCtrl::set_line(const latlon_line_t& line) {
  m_line = line;
  // An empty m_arcLine tells render_line to compute the dense points again.
  m_arcLine.clear();
  m_flags |= flag_redraw_line;
  invalidate();
  return true;
}

bool CKeloIndexMapCtrl::clear_line() {
  if (!m_line.empty()) {
    m_line.clear();
    m_arcLine.clear();
    m_flags |= flag_redraw_line;
    invalidate();
  }
  return true;
}

bool CKeloIndexMapCtrl::set_line_close(bool closed) {
  if (set_flag(flag_line_closed, closed)) {
    // Closing or opening changes the points themselves, so the cache goes; a change of style
    // leaves it in place.
    m_arcLine.clear();
    m_flags |= flag_redraw_line;
    invalidate();
  }
  return true;
}

bool CKeloIndexMapCtrl::set_line_style(const shape_line_style& style) {
  m_lineStyle = style;
  if (!m_line.empty()) {
    m_flags |= flag_redraw_line;
    invalidate();
  }
  return true;
}

// ---- painting

bool CKeloIndexMapCtrl::setup_render() {
  if (m_clientSize.cx <= 0 || m_clientSize.cy <= 0) return false;
  if (m_imageState == image_not_loaded) {
    // Once: a missing or broken image leaves the control blank for good.
    image_buffer image;
    const bool ok = world_image_loader()(image) && raster_of(image);
    m_worldImage = ok ? image : image_buffer();
    m_imageState = ok ? image_loaded : image_failed;
  }
  if (m_imageState != image_loaded) return false;
  // Succeeds only with a loaded image and a surface of the client's size, so the drawing code
  // after it can count on both.
  return make_surface(m_surface, m_clientSize);
}

void CKeloIndexMapCtrl::render_all(const proj_map& map) {
  const bgr_raster surface = raster_of(m_surface);
  reproject(raster_of(m_worldImage), surface, map, layout(), 0, 0, surface.width, surface.height);
  m_reprojected += std::uint64_t(surface.width) * surface.height;
}

void CKeloIndexMapCtrl::scroll_surface(const proj_map& map, int dx, int dy) {
  // Rows counted from the bottom: the pixel (x, y) now shows what (x + dx,
  // y + dy) showed.
  const bgr_raster s = raster_of(m_surface);
  const int w = s.width, h = s.height;
  const int keep_w = w - std::abs(dx);
  if (keep_w > 0) {
    // With a width of 100 and dx = 10, 90 columns move from x = 10 to x = 0. With dx = -10 they
    // move from 0 to 10.
    const int src_x = std::max(dx, 0), dst_x = std::max(-dx, 0);
    auto move_row = [&](int dst_y) {
      const int src_y = dst_y + dy;
      std::memmove(s.row(dst_y) + dst_x * 3, s.row(src_y) + src_x * 3, std::size_t(keep_w) * 3);
    };
    // Rows are copied in the order that reads each source row before it is overwritten: upwards
    // for dy > 0, downwards otherwise. With dy = 0 source and target share a row, which memmove
    // allows.
    if (dy > 0) {
      for (int y = 0; y + dy < h; ++y) move_row(y);
    } else {
      for (int y = h - 1; y + dy >= 0; --y) move_row(y);
    }
  }
  const bgr_raster world = raster_of(m_worldImage);
  const index_map_layout l = layout();
  // The rows that came into view, whole, then the columns beside them.
  const int row0 = dy > 0 ? h - dy : 0, row1 = dy > 0 ? h : -dy;
  if (dy != 0) {
    reproject(world, s, map, l, 0, row0, w, row1);
    m_reprojected += std::uint64_t(w) * (row1 - row0);
  }
  if (dx != 0) {
    const int col0 = dx > 0 ? w - dx : 0, col1 = dx > 0 ? w : -dx;
    // The column strip leaves out the rows just filled, so the corner is not projected twice. With
    // h = 80 and dy = 20, rows 60 to 79 are done above and the strip covers 0 to 59.
    const int y0 = dy < 0 ? -dy : 0, y1 = dy > 0 ? h - dy : h;
    reproject(world, s, map, l, col0, y0, col1, y1);
    m_reprojected += std::uint64_t(col1 - col0) * std::max(y1 - y0, 0);
  }
}

// Halves the segment until its projected ends lie less than 2 pixels apart on both axes, then
// draws it straight, so curves follow the projection. Depth 20 bounds the recursion where the ends
// never come that close.
void CKeloIndexMapCtrl::draw_line_seg(canvas& dc, const proj_map& map, bool straight, const latlon& a, const latlon& b,
                                      int depth) const {
  const bool interrupted = map.is_interrupted(a, b);
  if (!interrupted) {
    point_2<double> pa, pb;
    if (!map.bl2xy(a, pa) || !map.bl2xy(b, pb)) return;
    const index_map_layout l = layout();
    double ax, ay, bx, by;
    l.window_of(pa, ax, ay);
    l.window_of(pb, bx, by);
    const int w = m_clientSize.cx, h = m_clientSize.cy;
    // Both ends beyond the same window edge drop the piece, which also keeps a zoomed-in map from
    // recursing over invisible parts.
    if ((ax < 0 && bx < 0) || (ax > w && bx > w) || (ay < 0 && by < 0) || (ay > h && by > h)) return;
    if (depth > 20 || (std::fabs(ax - bx) < 2 && std::fabs(ay - by) < 2)) {
      dc.MoveTo(int(std::lround(ax)), int(std::lround(ay)));
      dc.LineTo(int(std::lround(bx)), int(std::lround(by)));
      return;
    }
  } else if (depth > 10) {
    return;
  }
  // Averaging the coordinates keeps graticule pieces on their parallel or meridian; the user's
  // line follows the sphere instead.
  const latlon mid = straight ? (a + b) * 0.5 : sphere_midpoint(a, b);
  draw_line_seg(dc, map, straight, a, mid, depth + 1);
  draw_line_seg(dc, map, straight, mid, b, depth + 1);
}

void CKeloIndexMapCtrl::render_latlon_line(const proj_map& map) {
  if (!(m_flags & flag_graticule)) return;
  CDC dc;
  if (!dc.SelectObject(&m_surface)) return;
  CPen equator(PS_SOLID, 0, RGB(64, 0, 0)), other(PS_SOLID, 0, RGB(64, 64, 64));
  CPen* before = dc.SelectObject(&other);
  for (int lat = -90; lat <= 90; lat += 15) {
    dc.SelectObject(lat == 0 ? &equator : &other);
    for (int lon = -180; lon < 180; ++lon)
      draw_line_seg(dc, map, true, {lat * degree, lon * degree}, {lat * degree, (lon + 1) * degree}, 0);
  }
  dc.SelectObject(&other);
  for (int lon = -180; lon <= 180; lon += 15)
    for (int lat = -90; lat < 90; ++lat)
      draw_line_seg(dc, map, true, {lat * degree, lon * degree}, {(lat + 1) * degree, lon * degree}, 0);
  // The old pen is put back before the local pens are destroyed, since GDI cannot delete a pen
  // that is still selected.
  dc.SelectObject(before);
}

bool CKeloIndexMapCtrl::render_line(const proj_map& map) {
  // Cleared before the work, so a failure is not tried again until something asks for the line
  // anew.
  m_flags &= ~flag_redraw_line;
  if (m_arcLine.empty() && !densify_line(m_line, is_line_closed(), m_arcLine)) {
    // A line with points off the earth is dropped with its cache.
    m_line.clear();
    m_arcLine.clear();
    return false;
  }
  if (!make_surface(m_lineBitmap, m_clientSize)) return false;
  {
    const bgr_raster from = raster_of(m_surface), to = raster_of(m_lineBitmap);
    if (!from || !to) return false;
    // Drawing on a copy keeps the map surface free of the line, so the line can change without a
    // new projection.
    std::memcpy(to.bits, from.bits, std::size_t(to.stride) * to.height);
  }
  CDC dc;
  if (!dc.SelectObject(&m_lineBitmap)) return false;
  const shape_line_style& s = m_lineStyle;
  CPen pen(PS_SOLID, std::min(s.code2, 2), RGB(s.color.red, s.color.green, s.color.blue));
  CPen* before = dc.SelectObject(&pen);
  for (size_t i = 1; i < m_arcLine.size(); ++i) {
    const latlon& a = m_arcLine[i - 1];
    const latlon& b = m_arcLine[i];
    // More than 180 degrees between the longitudes means that the short way crosses the 180-degree
    // meridian.
    if (std::fabs(a.lon - b.lon) <= pi) {
      draw_line_seg(dc, map, false, a, b, 0);
      continue;
    }
    // Across the 180-degree meridian: two pieces meeting the map's edges.
    const latlon& e = a.lon < 0 ? a : b;
    const latlon& f = a.lon < 0 ? b : a;
    const double dw = std::max(e.lon + pi, 0.0), de = std::max(pi - f.lon, 0.0);
    // t is the share of the way from a to the meridian, judged by longitude. From 175 to -170
    // degrees, de = 5 and dw = 10, so t = 5 / 15. When both points lie on the meridian t is not
    // used, and the mean latitude serves.
    const double t = (a.lon < 0 ? dw : de) / (dw + de);
    double lat;
    if (dw + de < 1e-12) {
      lat = (a.lat + b.lat) / 2;
    } else {
      latlon cross;
      lat = sphere_interpolate(earth_sphere(), a, b, cross, t);
    }
    // Each piece ends just inside its own side of the map, so the two halves are not joined across
    // its whole width.
    const double a_side = a.lon < 0 ? -meridian_edge : meridian_edge;
    draw_line_seg(dc, map, false, a, {lat, a_side}, 0);
    draw_line_seg(dc, map, false, {lat, -a_side}, b, 0);
  }
  dc.SelectObject(before);
  return true;
}

void CKeloIndexMapCtrl::paint(canvas& target, SIZE client) {
  std::unique_ptr<proj_map> map = create();
  const POINT previous = m_offset;
  // A requested offset takes effect only here, so its difference from the previous one is exactly
  // how far the surface must scroll.
  m_offset = m_pendingOffset;
  m_clientSize = client;
  m_reprojected = 0;
  if (m_flags & flag_fit) {
    m_worldSize = client;
    m_offset = {client.cx / 2, client.cy / 2};
  } else {
    m_worldSize.cx = std::max(m_worldSize.cx, client.cx);
    m_worldSize.cy = std::max(int(map->calc_height(m_worldSize.cx)), client.cy);
    // Keeps the window inside the world: with a client of 400 and a world of 1000, the offset
    // stays between 200 and 800. The inner max keeps the upper bound from falling below the lower
    // one, as clamp requires.
    m_offset.x = std::clamp(m_offset.x, client.cx / 2, std::max(client.cx / 2, m_worldSize.cx - client.cx / 2));
    m_offset.y = std::clamp(m_offset.y, client.cy / 2, std::max(client.cy / 2, m_worldSize.cy - client.cy / 2));
  }
  // The clamped value is written back so that a drag past the edge leaves no hidden overshoot.
  m_pendingOffset = m_offset;
  // The first projection served to find the height; the world size may have changed since, so
  // drawing needs a new one.
  map = create();
  if (m_flags & flag_reproject) {
    m_flags = (m_flags & ~flag_reproject) | flag_redraw_line;
    if (!setup_render()) return;
    render_all(*map);
    render_latlon_line(*map);
  } else if (m_offset.x != previous.x || m_offset.y != previous.y || !has_surface() ||
             m_surface.size().cx != client.cx || m_surface.size().cy != client.cy) {
    m_flags |= flag_redraw_line;
    // Must be worked out before setup_render, which replaces a surface of another size and loses
    // its pixels.
    const bool same_surface = has_surface() && m_surface.size().cx == client.cx && m_surface.size().cy == client.cy;
    if (!setup_render()) return;
    const int dx = m_offset.x - previous.x, dy = m_offset.y - previous.y;
    // A shift of a whole client width or height leaves no pixel to reuse, so everything is
    // projected again.
    if (same_surface && std::abs(dx) < client.cx && std::abs(dy) < client.cy) {
      scroll_surface(*map, dx, dy);
    } else {
      render_all(*map);
    }
    // Newly exposed strips have no graticule yet. Drawing all of it again falls on the lines that
    // were scrolled along.
    render_latlon_line(*map);
  } else if (!has_surface()) {
    return;
  }
  if (m_line.empty()) m_flags &= ~flag_redraw_line;
  bool line_failed = false;
  if (m_flags & flag_redraw_line) line_failed = !render_line(*map);
  // If the line could not be drawn, the plain map is shown. If nothing changed, the line bitmap of
  // an earlier paint is reused.
  CKeloDIBSection& shown = !m_line.empty() && !line_failed && m_lineBitmap.GetSafeHandle() ? m_lineBitmap : m_surface;
  CDC mem;
  if (!mem.SelectObject(&shown)) return;
  target.BitBlt(0, 0, client.cx, client.cy, &mem, 0, 0, SRCCOPY);
  point_2<double> at;
  if ((m_flags & flag_location) && map->bl2xy(m_location, at)) {
    double x, y;
    layout().window_of(at, x, y);
    const int ix = int(std::lround(x)), iy = int(std::lround(y));
    // The cross spans 15 pixels, 7 on each side of the location.
    target.FillSolidRect(ix - 7, iy, 15, 1, RGB(164, 0, 0));
    target.FillSolidRect(ix, iy - 7, 1, 15, RGB(164, 0, 0));
  }
}

// ---- size and mouse

void CKeloIndexMapCtrl::on_size(int width, int height) {
  m_flags |= flag_reproject;
  // Half the change in size goes to the offset, so the left and bottom edges of the view stay put:
  // growing from 400 to 500 moves offset.x by 50. The change is measured from the last painted
  // size, so several resizes before a paint do not add up.
  m_pendingOffset = {m_offset.x + (width - m_clientSize.cx) / 2, m_offset.y + (height - m_clientSize.cy) / 2};
  invalidate();
}

void CKeloIndexMapCtrl::on_mouse_wheel(int delta) {
  const int old = m_worldSize.cx;
  // A negative delta enlarges the world by a tenth and a positive one shrinks it, between the
  // client width and the canvas limit.
  int width = delta < 0 ? old + old / 10 : old - old / 10;
  width = std::max(width, m_clientSize.cx);
  if (width > canvas_width_limit - 1) width = canvas_width_limit;
  if (width != old && old > 0) {
    m_flags |= flag_reproject;
    // The offset scales with the width, so the point in the middle stays there: from 1000 to 1100,
    // offset 500 becomes 550. The product is 64-bit to avoid overflow, and the height follows in
    // paint().
    m_pendingOffset = {int(std::int64_t(m_offset.x) * width / old), int(std::int64_t(m_offset.y) * width / old)};
    m_worldSize.cx = width;
    invalidate();
  }
}

bool CKeloIndexMapCtrl::has_capture() const {
  if (GetSafeHwnd()) return GetCapture() == GetSafeHwnd();
  // Without a window, a flag stands in for the mouse capture so that dragging works the same way.
  return m_headlessCapture;
}

void CKeloIndexMapCtrl::on_lbutton_down(POINT point) {
  // In these modes the press does nothing and takes no capture, which lets the release reach the
  // click handling in on_lbutton_up.
  if (m_flags & (flag_reference | flag_location_mode)) return;
  m_flags |= flag_panning;
  m_dragPoint = point;
  m_dragOffset = m_offset;
  if (GetSafeHwnd()) {
    SetCapture(GetSafeHwnd());
  } else {
    m_headlessCapture = true;
  }
  on_set_cursor(HTCLIENT);
}

void CKeloIndexMapCtrl::on_mouse_move(POINT point) {
  if (!(m_flags & flag_panning)) return;
  // If the capture was lost during the drag, panning ends here, as the release may never arrive.
  if (!has_capture()) {
    m_flags &= ~flag_panning;
    return;
  }
  // Measured from where the drag began, so steps do not add up errors. The signs differ because
  // window y runs down and world y runs up: moving 30 pixels right lowers offset.x by 30, and 30
  // down raises offset.y by 30.
  const POINT to{m_dragOffset.x + m_dragPoint.x - point.x, m_dragOffset.y + point.y - m_dragPoint.y};
  if (to.x != m_offset.x || to.y != m_offset.y) {
    m_pendingOffset = to;
    invalidate();
  }
}

void CKeloIndexMapCtrl::on_lbutton_up(POINT point) {
  if (has_capture()) {
    m_flags &= ~flag_panning;
    if (GetSafeHwnd()) {
      ReleaseCapture();
    } else {
      m_headlessCapture = false;
    }
    on_set_cursor(HTCLIENT);
  } else if (is_reference_mode()) {
    OnReference(point);
  } else if (is_location_mode()) {
    OnLocation(point);
  }
}

bool CKeloIndexMapCtrl::on_set_cursor(unsigned hit) {
  // Checked before the hit code, so the grip cursor stays while a drag leaves the client area.
  if ((m_flags & flag_panning) && has_capture()) {
    tool_services().set_cursor(LoadGripOnCursor());
  } else if (hit != HTCLIENT) {
    return false;
  } else if (is_reference_mode()) {
    tool_services().set_cursor(LoadLPlusCursor());
  } else if (is_location_mode()) {
    tool_services().set_cursor(LoadFingerCursor());
  } else {
    tool_services().set_cursor(LoadGripOffCursor());
  }
  return true;
}

void CKeloIndexMapCtrl::OnReference(POINT point) {
  latlon where;
  if (!get_location_from_point(point, where)) {
    // A click off the map leaves the mode on, so the user can try again.
    MessageBeep(mb_iconwarning);
    return;
  }
  m_flags &= ~flag_reference;
  if (where == m_center) return;
  m_center = where;
  const std::unique_ptr<proj_map> map = create();
  point_2<double> at;
  if (map->bl2xy(m_center, at)) {
    // Plane coordinates start at the world's middle, so half the world size turns them into an
    // offset that puts the new centre in the middle of the window.
    m_pendingOffset = {int(at.x + m_worldSize.cx / 2), int(at.y + m_worldSize.cy / 2)};
    m_flags |= flag_reproject;
    invalidate();
  }
}

void CKeloIndexMapCtrl::OnLocation(POINT point) {
  // One click ends the mode, even when there is no parent to tell. The notice carries the client
  // pixel, which get_location_from_point can convert.
  m_flags &= ~flag_location_mode;
  const HWND parent = GetSafeHwnd() ? GetParent(GetSafeHwnd()) : HWND{};
  if (!parent) return;
  NMINDEXMAPCLICK rec;
  rec.hdr.hwndFrom = GetSafeHwnd();
  rec.hdr.idFrom = static_cast<std::uintptr_t>(GetDlgCtrlID());
  rec.hdr.code = NM_CLICK;
  rec.point = point;
  // SendMessage returns only after the parent has handled the notice, so the record can live on
  // the stack.
  kwin::SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&rec));
}

LRESULT CKeloIndexMapCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      if (wxDC* target = paint_dc(GetSafeHwnd())) {
        window_dc dc(*target);
        const RECT r = GetClientRect();
        paint(dc, SIZE{r.width(), r.height()});
      }
      return 0;
    }
    // Reports the background as erased, because paint() covers the whole client area and erasing
    // first would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: {
      const auto v = static_cast<std::uintptr_t>(lParam);
      on_size(int(v & 0xFFFF), int((v >> 16) & 0xFFFF));
      break;
    }
    // The high word is signed: 0xFF88 must become -120, or every turn of the wheel would look
    // positive.
    case WM_MOUSEWHEEL: on_mouse_wheel(static_cast<std::int16_t>((wParam >> 16) & 0xFFFF)); return 0;
    case WM_LBUTTONDOWN: on_lbutton_down(point_of(lParam)); return 0;
    case WM_MOUSEMOVE: on_mouse_move(point_of(lParam)); return 0;
    case WM_LBUTTONUP: on_lbutton_up(point_of(lParam)); return 0;
    case WM_RBUTTONUP: {
      // The right click asks the parent for the map's menu.
      const HWND parent = GetParent(GetSafeHwnd());
      if (!parent) break;
      NMINDEXMAPCLICK rec;
      rec.hdr.hwndFrom = GetSafeHwnd();
      rec.hdr.idFrom = static_cast<std::uintptr_t>(GetDlgCtrlID());
      rec.hdr.code = NM_RCLICK;
      rec.point = point_of(lParam);
      kwin::SendMessage(parent, WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&rec));
      return 0;
    }
    case WM_SETCURSOR:
      if (on_set_cursor(static_cast<unsigned>(lParam & 0xFFFF))) return 1;
      break;
    default: break;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

}  // namespace Kelo
