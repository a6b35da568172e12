#include "platform/ui/canvas.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ui/font_roles.h"

namespace kwin {

namespace {

void set_color(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

std::string utf8(const std::u16string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// A layout of text in the font: the face through its role, the height in
// pixels as the logical font gives it (negative: the character height).
PangoLayout* make_layout(cairo_t* cr, const std::u16string& text, const LOGFONTW& font) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* desc = pango_font_description_new();
  std::u16string face(font.lfFaceName);
  pango_font_description_set_family(desc, resolve_face(face).c_str());
  const int px = std::max(1, std::abs(font.lfHeight != 0 ? font.lfHeight : 12));
  pango_font_description_set_absolute_size(desc, px * PANGO_SCALE);
  pango_font_description_set_weight(desc, static_cast<PangoWeight>(font.lfWeight ? font.lfWeight : 400));
  if (font.lfItalic) pango_font_description_set_style(desc, PANGO_STYLE_ITALIC);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  const std::string bytes = utf8(text);
  pango_layout_set_text(layout, bytes.data(), static_cast<int>(bytes.size()));
  return layout;
}

}  // namespace

canvas::canvas(cairo_t* cr) : m_cr(cr) {}
canvas::~canvas() = default;

void canvas::fill_rect(const RECT& r, COLORREF color) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  cairo_save(m_cr);
  cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
  set_color(m_cr, color);
  cairo_rectangle(m_cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_fill(m_cr);
  cairo_restore(m_cr);
}

void canvas::line(POINT a, POINT b, COLORREF color) {
  if (a.y == b.y) {
    const int x0 = a.x < b.x ? a.x : b.x + 1, x1 = a.x < b.x ? b.x : a.x + 1;
    fill_rect({x0, a.y, x1, a.y + 1}, color);
    return;
  }
  if (a.x == b.x) {
    const int y0 = a.y < b.y ? a.y : b.y + 1, y1 = a.y < b.y ? b.y : a.y + 1;
    fill_rect({a.x, y0, a.x + 1, y1}, color);
    return;
  }
  // Other slopes: the pixels of a Bresenham walk, the last point left out.
  int x = a.x, y = a.y;
  const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  while (!(x == b.x && y == b.y)) {
    fill_rect({x, y, x + 1, y + 1}, color);
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
  }
}

void canvas::draw_text(const std::u16string& text, const RECT& r, const LOGFONTW& font, COLORREF color, UINT format) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  PangoLayout* layout = make_layout(m_cr, text, font);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  int x = r.left, y = r.top;
  if (format & DT_CENTER) x = r.left + (r.width() - w) / 2;
  if (format & DT_RIGHT) x = r.right - w;
  if (format & DT_VCENTER) y = r.top + (r.height() - h) / 2;
  if (format & DT_BOTTOM) y = r.bottom - h;
  cairo_save(m_cr);
  cairo_rectangle(m_cr, r.left, r.top, r.width(), r.height());
  cairo_clip(m_cr);
  set_color(m_cr, color);
  cairo_move_to(m_cr, x, y);
  pango_cairo_show_layout(m_cr, layout);
  cairo_restore(m_cr);
  g_object_unref(layout);
}

SIZE canvas::text_extent(const std::u16string& text, const LOGFONTW& font) {
  PangoLayout* layout = make_layout(m_cr, text, font);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  return {w, h};
}

image_canvas::image_canvas(int width, int height)
    : canvas(nullptr), m_width(std::max(width, 1)), m_height(std::max(height, 1)) {
  m_surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, m_width, m_height);
  m_cr = cairo_create(m_surface);
  cairo_set_source_rgb(m_cr, 1, 1, 1);
  cairo_paint(m_cr);
}

image_canvas::~image_canvas() {
  cairo_destroy(m_cr);
  cairo_surface_destroy(m_surface);
}

std::uint32_t image_canvas::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
  cairo_surface_flush(m_surface);
  const unsigned char* row = cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface);
  std::uint32_t v = 0;
  std::memcpy(&v, row + 4 * x, 4);
  return v & 0xFFFFFF;
}

bool image_canvas::save_png(const std::string& path) const {
  cairo_surface_flush(m_surface);
  // Through a temporary file, so that an existing picture is never half written.
  const std::string tmp = path + ".tmp";
  if (cairo_surface_write_to_png(m_surface, tmp.c_str()) != CAIRO_STATUS_SUCCESS) return false;
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace kwin
