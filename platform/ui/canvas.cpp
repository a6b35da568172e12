/*
 * Draws on a cairo context while keeping GDI-style state: pen, brush, font, colours, origins, clip
 * and a stack of saved copies. A shape becomes horizontal pixel runs in device coordinates, a
 * paint says what colour each pixel gets, and fill_runs joins the two under the clip. Image
 * targets are written pixel by pixel, so raster operations can read the destination; other targets
 * get the runs as a cairo path with a matching source. Bitmap targets need begin before their
 * pixels are used and end afterwards. The image and PDF canvases at the end own their surfaces and
 * put files in place by renaming a temporary one.
 */
#include "platform/ui/canvas.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <utility>

#include "platform/ui/canvas_internal.h"

namespace kwin {

namespace {

// The pens are function-local statics, built on first use and shared by the canvases, so callers
// get a reference they must not destroy. An index other than WHITE_PEN or NULL_PEN yields the
// black pen.
CPen& stock_pen(int index) {
  static CPen black(PS_SOLID, 1, 0), white(PS_SOLID, 1, 0xFFFFFF), null_pen(PS_NULL, 1, 0);
  return index == WHITE_PEN ? white : index == NULL_PEN ? null_pen : black;
}

CBrush& stock_brush(int index) {
  static CBrush white(0xFFFFFF), ltgray(RGB(192, 192, 192)), gray(RGB(128, 128, 128)), dkgray(RGB(64, 64, 64)),
      black(0u), null_brush;
  // The null brush cannot come from a colour constructor, so it is given its style here. The
  // static initializer runs this once, on the first call, before a reference can be handed out.
  static const bool made = [] {
    LOGBRUSH b;
    b.lbStyle = BS_NULL;
    null_brush.CreateBrushIndirect(b);
    return true;
  }();
  (void)made;
  switch (index) {
    case LTGRAY_BRUSH: return ltgray;
    case GRAY_BRUSH: return gray;
    case DKGRAY_BRUSH: return dkgray;
    case BLACK_BRUSH: return black;
    case NULL_BRUSH: return null_brush;
    default: return white;
  }
}

CFont& stock_font() {
  static CFont f;
  // The message font is read once, on first use; this object keeps that description for the rest
  // of the run.
  static const bool made = f.CreateFontIndirect(GetNonClientMetrics().lfMessageFont);
  (void)made;
  return f;
}

RECT intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Rectangles are half-open, so ones that merely touch share no pixel. Disjoint input would give
  // inverted edges; returning {} keeps those out of later width and height arithmetic.
  if (r.right <= r.left || r.bottom <= r.top) return {};
  return r;
}

bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

std::vector<RECT> region_rects(cairo_region_t* region) {
  std::vector<RECT> out;
  const int n = cairo_region_num_rectangles(region);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    // Cairo gives position and size, RECT holds edges: x 5 with width 10 becomes left 5, right 15.
    out.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
  }
  return out;
}

// Unites the rectangles, so overlapping input ends up as disjoint pieces when read back through
// region_rects. The caller owns the region and must destroy it.
cairo_region_t* make_region(const std::vector<RECT>& rects) {
  cairo_region_t* region = cairo_region_create();
  for (const RECT& r : rects) {
    if (empty(r)) continue;
    const cairo_rectangle_int_t cr{r.left, r.top, r.right - r.left, r.bottom - r.top};
    cairo_region_union_rectangle(region, &cr);
  }
  return region;
}

// A clip without a region: everything the target has (a large area for
// targets of unknown size).
RECT whole_area(const canvas& c) {
  const SIZE s = c.target_size();
  if (s.cx > 0 && s.cy > 0) return {0, 0, s.cx, s.cy};
  // The limits stay at 2^28 so that the full width, 2^29, still fits a 32-bit int when a region or
  // path needs right minus left.
  return {-(1 << 28), -(1 << 28), 1 << 28, 1 << 28};
}

int region_kind(const std::vector<RECT>& rects) {
  return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

// --- raster operations ---------------------------------------------------

std::uint32_t apply_rop2(int rop2, std::uint32_t p, std::uint32_t d) {
  // Inputs are 0x00RRGGBB. The complements also set the top byte, which the final mask removes:
  // R2_NOT on 0x0000FF gives 0xFFFFFF00, then 0xFFFF00. An unknown mode acts as a plain copy of
  // the pen.
  std::uint32_t r;
  switch (rop2) {
    case R2_BLACK: r = 0; break;
    case R2_NOTMERGEPEN: r = ~(d | p); break;
    case R2_MASKNOTPEN: r = d & ~p; break;
    case R2_NOTCOPYPEN: r = ~p; break;
    case R2_MASKPENNOT: r = p & ~d; break;
    case R2_NOT: r = ~d; break;
    case R2_XORPEN: r = d ^ p; break;
    case R2_NOTMASKPEN: r = ~(d & p); break;
    case R2_MASKPEN: r = d & p; break;
    case R2_NOTXORPEN: r = ~(d ^ p); break;
    case R2_NOP: r = d; break;
    case R2_MERGENOTPEN: r = d | ~p; break;
    case R2_MERGEPENNOT: r = p | ~d; break;
    case R2_MERGEPEN: r = d | p; break;
    case R2_WHITE: r = 0xFFFFFF; break;
    default: r = p; break;
  }
  return r & 0xFFFFFF;
}

// Computes one pixel from pattern, source and destination. The common codes return early without
// masking, so the inputs must already be 24-bit values.
std::uint32_t apply_rop3(DWORD rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  switch (rop) {
    case SRCCOPY: return s;
    case SRCPAINT: return s | d;
    case SRCAND: return s & d;
    case SRCINVERT: return s ^ d;
    case PATCOPY: return p;
    case BLACKNESS: return 0;
    case WHITENESS: return 0xFFFFFF;
    default: break;
  }
  // The operation's truth table: bit (P<<2 | S<<1 | D) of the code's third byte.
  const unsigned table = (rop >> 16) & 0xFF;
  std::uint32_t r = 0;
  // Each set table bit adds the pixel bits whose P, S and D values match its index. For a table
  // byte of 0x55, bits 0, 2, 4 and 6 are set, the four combinations with D = 0, so the result is
  // ~d whatever p and s are.
  for (int i = 0; i < 8; ++i) {
    if (!(table & (1u << i))) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r & 0xFFFFFF;
}

// Says whether a pixel lies on a line of the 8 by 8 hatch cell. Masking with 7 also wraps negative
// coordinates correctly: -1 & 7 is 7, so the pattern continues unbroken left of and above the
// brush origin.
bool hatch_bit(int style, int x, int y) {
  const int u = x & 7, v = y & 7;
  switch (style) {
    case HS_HORIZONTAL: return v == 7;
    case HS_VERTICAL: return u == 7;
    case HS_FDIAGONAL: return u == v;
    case HS_BDIAGONAL: return u + v == 7;
    case HS_CROSS: return u == 7 || v == 7;
    case HS_DIAGCROSS: return u == v || u + v == 7;
    default: return false;
  }
}

// --- target --------------------------------------------------------------

canvas_target::~canvas_target() { reset(); }

// Drops the context if it is owned and the hold on the bitmap. The image pointer is merely
// borrowed, so it is cleared and not destroyed; whoever made the surface releases it.
void canvas_target::reset() {
  if (cr && owns_cr) cairo_destroy(cr);
  cr = nullptr;
  owns_cr = false;
  image = nullptr;
  if (bitmap) bitmap_release(bitmap);
  bitmap = nullptr;
}

// Stock objects are entered as the current selection, so the first SelectObject has a previous
// object to return, as later ones do.
canvas::canvas() : m_state(std::make_unique<canvas_state>()), m_target(std::make_unique<canvas_target>()) {
  m_state->core.font = stock_font().LogFont();
  m_state->core.font_obj = &stock_font();
  m_state->core.pen_obj = &stock_pen(BLACK_PEN);
  m_state->core.brush_obj = &stock_brush(WHITE_BRUSH);
}

// The context is borrowed: the caller keeps its reference and must keep the context alive while
// this canvas draws.
canvas::canvas(cairo_t* cr) : canvas() { set_target_context(cr, false); }

canvas::~canvas() = default;

void canvas::set_target_context(cairo_t* cr, bool owned) {
  m_target->reset();
  m_target->cr = cr;
  m_target->owns_cr = owned;
}

// The surface must be an image surface, since target_size and fill_runs read its size and pixels
// directly. The context made here is owned and goes away with the next reset.
void canvas::set_target_surface(cairo_surface_t* surface) {
  m_target->reset();
  m_target->image = surface;
  m_target->cr = cairo_create(surface);
  m_target->owns_cr = true;
}

void canvas::set_target_bitmap(HBITMAP bitmap) {
  if (!bitmap) return;
  // The new hold is taken before set_target_surface resets the target. If the same bitmap is
  // already selected, the reset drops the old hold, which could otherwise be the last one.
  bitmap_retain(bitmap);
  set_target_surface(bitmap->surface);
  // Set last, because the reset inside set_target_surface clears this field. From here on the
  // target owns the hold taken above.
  m_target->bitmap = bitmap;
}

HBITMAP canvas::target_bitmap() const { return m_target->bitmap; }
cairo_surface_t* canvas::target_surface() const { return m_target->image; }
cairo_t* canvas::context() const { return m_target->cr; }

// A size of 0 by 0 means there is no image behind the target, as with a PDF; whole_area then falls
// back to its large area.
SIZE canvas::target_size() const {
  if (!m_target->image) return {0, 0};
  return {cairo_image_surface_get_width(m_target->image), cairo_image_surface_get_height(m_target->image)};
}

void canvas_ops::begin(canvas& c) {
  if (c.m_target->bitmap) bitmap_prepare(c.m_target->bitmap);
}

void canvas_ops::end(canvas& c) {
  if (c.m_target->bitmap) bitmap_touched(c.m_target->bitmap);
}

// Narrows the context's clip to the stored rectangles. cairo_clip intersects with the clip already
// there, so the caller must wrap this in cairo_save and cairo_restore, as fill_runs does.
void canvas_ops::apply_clip(canvas& c) {
  const canvas_core& k = c.m_state->core;
  if (!k.clipped || !c.m_target->cr) return;
  cairo_t* cr = c.m_target->cr;
  cairo_new_path(cr);
  for (const RECT& r : k.clip) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  // A clip that is set but has no rectangles must let nothing through. The zero-sized rectangle
  // covers no area, so clipping to it blocks all drawing.
  if (k.clip.empty()) cairo_rectangle(cr, 0, 0, 0, 0);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr);
}

// Gives the drawable parts of the bounds in device coordinates, cut to the target. An empty result
// means there is nothing to draw; an unclipped canvas yields at most one rectangle.
std::vector<RECT> canvas_ops::clip_rects(const canvas& c, const RECT& bounds) {
  std::vector<RECT> out;
  const canvas_core& k = c.m_state->core;
  const RECT area = intersect(bounds, whole_area(c));
  if (empty(area)) return out;
  if (!k.clipped) {
    out.push_back(area);
    return out;
  }
  for (const RECT& r : k.clip) {
    const RECT i = intersect(r, area);
    if (!empty(i)) out.push_back(i);
  }
  return out;
}

bool canvas_ops::device_bounds(const canvas& c, RECT& out) {
  out = whole_area(c);
  return true;
}

// Makes one run per row with an exclusive right end: {10, 20, 30, 22} gives rows 20 and 21, each
// from x 10 up to but not including 30.
void canvas_ops::rect_runs(const RECT& d, std::vector<pixel_run>& out) {
  if (empty(d)) return;
  for (int y = d.top; y < d.bottom; ++y) out.push_back({y, d.left, d.right});
}

// The colour must already be in pixel form, while the background is converted here. The background
// fields matter for hatches, whose gaps are filled with it in OPAQUE mode.
paint canvas_ops::solid_paint(const canvas& c, std::uint32_t colour, int rop2) {
  paint p;
  p.kind = paint::solid;
  p.colour = colour;
  p.rop2 = rop2;
  p.bk = to_pixel(c.m_state->core.bk);
  p.opaque_bk = c.m_state->core.bk_mode == OPAQUE;
  return p;
}

paint canvas_ops::pen_paint(const canvas& c, std::uint32_t colour) { return solid_paint(c, colour, c.m_state->core.rop2); }

// Turns the selected brush into a paint, starting from a solid one that the style then adjusts.
// The tile pointer is borrowed from the canvas state, so the paint is meant for use while that
// pattern stays selected.
paint canvas_ops::brush_paint(const canvas& c) {
  const canvas_core& k = c.m_state->core;
  paint p = solid_paint(c, to_pixel(k.brush.lbColor), k.rop2);
  p.org = k.brush_org;
  switch (k.brush.lbStyle) {
    case BS_NULL: p.kind = paint::none; break;
    case BS_HATCHED:
      p.kind = paint::hatch;
      p.hatch_style = static_cast<int>(k.brush.lbHatch);
      break;
    case BS_PATTERN:
      // Without a usable tile the paint stays solid in lbColor, which also keeps a zero size away
      // from the modulo in paint_pixel.
      if (k.pattern && k.pattern->width > 0 && k.pattern->height > 0) {
        p.kind = paint::pattern;
        p.tile = k.pattern.get();
        p.fg = to_pixel(k.text);
        p.bg = to_pixel(k.bk);
      }
      break;
    default: break;
  }
  return p;
}

namespace {

// Finds the source colour of one pixel. False means the pixel is to be left as it is, as in the
// gaps of a hatch with a transparent background.
inline bool paint_pixel(const paint& p, int x, int y, std::uint32_t& s) {
  switch (p.kind) {
    case paint::solid: s = p.colour; return true;
    case paint::hatch:
      if (hatch_bit(p.hatch_style, x - p.org.x, y - p.org.y)) {
        s = p.colour;
        return true;
      }
      if (!p.opaque_bk) return false;
      s = p.bk;
      return true;
    case paint::pattern: {
      const int w = p.tile->width, h = p.tile->height;
      // The remainder takes the sign of the dividend, so pixels before the origin need a
      // correction: x 2 with origin 5 and width 8 gives -3, which becomes column 5.
      int u = (x - p.org.x) % w, v = (y - p.org.y) % h;
      if (u < 0) u += w;
      if (v < 0) v += h;
      const std::uint32_t t = p.tile->pixels[std::size_t(v) * w + u];
      // In a monochrome tile a zero pixel takes the text colour and a nonzero one the background
      // colour; other tiles supply their own colours.
      s = p.tile->mono ? (t ? p.bg : p.fg) : t;
      return true;
    }
    default: return false;
  }
}

// A vector target's source for a paint (a repeated tile for hatches and patterns).
void set_vector_source(cairo_t* cr, const paint& p) {
  auto rgb = [&](std::uint32_t v) {
    cairo_set_source_rgb(cr, ((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0);
  };
  std::uint32_t colour = p.colour;
  switch (p.rop2) {
    case R2_BLACK: colour = 0; break;
    case R2_WHITE: colour = 0xFFFFFF; break;
    case R2_NOTCOPYPEN: colour = ~colour & 0xFFFFFF; break;
    case R2_COPYPEN: break;
    default:
      // Inverting and mixing operations have no vector form: they invert.
      cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
      cairo_set_source_rgb(cr, 1, 1, 1);
      return;
  }
  if (p.kind == paint::solid) {
    rgb(colour);
    return;
  }
  const int w = p.kind == paint::hatch ? 8 : p.tile->width, h = p.kind == paint::hatch ? 8 : p.tile->height;
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  unsigned char* data = cairo_image_surface_get_data(tile);
  const int stride = cairo_image_surface_get_stride(tile);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t s = 0;
      // paint_pixel subtracts the origin, so adding it here makes tile column 0 the pattern's own
      // column 0. The shift to the real origin is left to the matrix below.
      const bool on = paint_pixel(p, x + p.org.x, y + p.org.y, s);
      // Unpainted pixels get alpha 0 so that the page shows through hatch gaps. With alpha either
      // 0 or 255, the premultiplied format needs no scaling of the colours.
      reinterpret_cast<std::uint32_t*>(data + stride * y)[x] = on ? (0xFF000000u | s) : 0;
    }
  cairo_surface_mark_dirty(tile);
  cairo_pattern_t* pat = cairo_pattern_create_for_surface(tile);
  cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
  cairo_matrix_t m;
  // A pattern matrix maps drawing coordinates to tile coordinates, hence the negative shift: with
  // origin (3, 2), the point (3, 2) lands on tile position (0, 0).
  cairo_matrix_init_translate(&m, -p.org.x, -p.org.y);
  cairo_pattern_set_matrix(pat, &m);
  cairo_set_source(cr, pat);
  // The context holds its own reference to the pattern, and the pattern holds one to the tile, so
  // both local references can be dropped at once.
  cairo_pattern_destroy(pat);
  cairo_surface_destroy(tile);
}

}  // namespace

// Paints runs given in device coordinates, applying the clip itself. For operations that mix with
// the destination the runs should not overlap: on an image each run is applied in turn, so
// R2_XORPEN over the same pixel twice would restore it.
void canvas_ops::fill_runs(canvas& c, const std::vector<pixel_run>& runs, const paint& p) {
  if (p.kind == paint::none || runs.empty() || p.rop2 == R2_NOP) return;
  canvas_target& t = *c.m_target;
  if (!t.cr) return;
  begin(c);
  if (t.image) {
    // Direct pixel access needs pending cairo drawing finished first, and the mark_dirty after the
    // loop tells cairo to drop anything it cached about the old pixels.
    cairo_surface_flush(t.image);
    unsigned char* data = cairo_image_surface_get_data(t.image);
    const int stride = cairo_image_surface_get_stride(t.image);
    // Cutting the clip to the whole image is what bounds the writes below: rows and columns
    // outside the image fall outside these rectangles and are skipped.
    const std::vector<RECT> clip = clip_rects(c, whole_area(c));
    const bool plain = p.kind == paint::solid && p.rop2 == R2_COPYPEN;
    for (const pixel_run& run : runs) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + std::int64_t(stride) * run.y);
      for (const RECT& r : clip) {
        if (run.y < r.top || run.y >= r.bottom) continue;
        const int x0 = std::max(run.x0, r.left), x1 = std::min(run.x1, r.right);
        if (x0 >= x1) continue;
        // A plain copy needs neither the old pixel nor a colour per position, so the whole span is
        // filled at once.
        if (plain) {
          std::fill(row + x0, row + x1, 0xFF000000u | p.colour);
          continue;
        }
        for (int x = x0; x < x1; ++x) {
          std::uint32_t s;
          if (!paint_pixel(p, x, run.y, s)) continue;
          row[x] = 0xFF000000u | apply_rop2(p.rop2, s, row[x] & 0xFFFFFF);
        }
      }
    }
    cairo_surface_mark_dirty(t.image);
  } else {
    cairo_t* cr = t.cr;
    cairo_save(cr);
    apply_clip(c);
    cairo_new_path(cr);
    // The runs go into one path and are filled together, so the inverting operator touches an area
    // once even where rectangles meet.
    for (const pixel_run& run : runs)
      if (run.x1 > run.x0) cairo_rectangle(cr, run.x0, run.y, run.x1 - run.x0, 1);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    set_vector_source(cr, p);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  end(c);
}

// Rasterizes a path into a temporary mask and appends the covered spans to the output, top to
// bottom and left to right. The callback builds the path in device coordinates and, for strokes,
// can set the line style.
void canvas_ops::path_runs(canvas& c, const RECT& bounds, const std::function<void(cairo_t*)>& path,
                           cairo_fill_rule_t rule, bool stroke, std::vector<pixel_run>& out) {
  const RECT area = intersect(bounds, whole_area(c));
  if (empty(area)) return;
  const int w = area.right - area.left, h = area.bottom - area.top;
  // Limits the mask to 2^26 pixels, for example 8192 by 8192; larger areas add no runs. The
  // product is taken in 64 bits so that it cannot overflow before the test.
  if (std::int64_t(w) * h > (std::int64_t(1) << 26)) return;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(mask);
  // Moves the top left corner of the area to mask pixel (0, 0), so the callback need not know
  // about the mask.
  cairo_translate(cr, -area.left, -area.top);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cr, rule);
  path(cr);
  // Set after the callback, so a source chosen there has no effect on the mask: covered pixels
  // become fully opaque.
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  if (stroke) cairo_stroke(cr);
  else cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(mask);
  const unsigned char* data = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  for (int y = 0; y < h; ++y) {
    const unsigned char* row = data + std::int64_t(stride) * y;
    int x = 0;
    while (x < w) {
      while (x < w && row[x] < 128) ++x;
      const int start = x;
      while (x < w && row[x] >= 128) ++x;
      // Shifts mask columns back to device coordinates. With area.left 10, covered columns 3 to 6
      // give start 3 and x 7, so the run goes from 13 up to 17, four pixels. The test drops the
      // empty span at the end of a row.
      if (x > start) out.push_back({area.top + y, area.left + start, area.left + x});
    }
  }
  cairo_surface_destroy(mask);
}

// --- state ---------------------------------------------------------------

COLORREF canvas::SetTextColor(COLORREF color) { return std::exchange(m_state->core.text, color); }
COLORREF canvas::GetTextColor() const { return m_state->core.text; }
COLORREF canvas::SetBkColor(COLORREF color) { return std::exchange(m_state->core.bk, color); }
COLORREF canvas::GetBkColor() const { return m_state->core.bk; }
int canvas::SetBkMode(int mode) {
  // An unknown mode leaves the state alone and returns 0, which is not a mode, so callers can tell
  // it from a previous value. The other checked setters follow the same rule.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return std::exchange(m_state->core.bk_mode, mode);
}
int canvas::GetBkMode() const { return m_state->core.bk_mode; }
int canvas::SetROP2(int mode) {
  if (mode < R2_BLACK || mode > R2_WHITE) return 0;
  return std::exchange(m_state->core.rop2, mode);
}
int canvas::GetROP2() const { return m_state->core.rop2; }
UINT canvas::SetTextAlign(UINT align) { return std::exchange(m_state->core.text_align, align); }
UINT canvas::GetTextAlign() const { return m_state->core.text_align; }
int canvas::SetStretchBltMode(int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return std::exchange(m_state->core.stretch, mode);
}
int canvas::SetPolyFillMode(int mode) {
  if (mode != ALTERNATE && mode != WINDING) return 0;
  return std::exchange(m_state->core.poly_fill, mode);
}
POINT canvas::SetBrushOrg(int x, int y) { return std::exchange(m_state->core.brush_org, POINT{x, y}); }

// Copies the pen's description into the state, so changing the pen object later has no effect
// until it is selected again. A pen without a handle draws as the black stock pen, but its pointer
// is still what the next selection returns.
CPen* canvas::SelectObject(CPen* pen) {
  if (!pen) return nullptr;
  canvas_core& k = m_state->core;
  k.pen = pen->LogPen();
  if (!pen->GetSafeHandle()) k.pen = stock_pen(BLACK_PEN).LogPen();
  return std::exchange(k.pen_obj, pen);
}

// Takes the description and the pattern together, since brush_paint needs both. The brush pointer
// is kept to be returned by the next selection.
CBrush* canvas::SelectObject(CBrush* brush) {
  if (!brush) return nullptr;
  canvas_core& k = m_state->core;
  k.brush = brush->LogBrush();
  k.pattern = brush->Pattern();
  if (!brush->GetSafeHandle()) k.brush = stock_brush(WHITE_BRUSH).LogBrush();
  return std::exchange(k.brush_obj, brush);
}

CFont* canvas::SelectObject(CFont* font) {
  if (!font) return nullptr;
  canvas_core& k = m_state->core;
  // After SelectFont there is a description but no object, so one is made on demand; the caller
  // can then select it again to restore the font.
  CFont* previous = k.font_obj ? k.font_obj : described_font(k.font);
  k.font = font->GetSafeHandle() ? font->LogFont() : stock_font().LogFont();
  k.font_obj = font;
  return previous;
}

// Returns a font object for a description, reusing an equal one. Adding at the end of a deque
// leaves references to its elements valid, so pointers handed out earlier survive; a vector could
// move the fonts.
CFont* canvas::described_font(const LOGFONTW& font) {
  std::deque<CFont>& fonts = m_state->described_fonts;
  for (CFont& f : fonts)
    if (f.LogFont() == font) return &f;
  fonts.emplace_back().CreateFontIndirect(font);
  return &fonts.back();
}

void canvas::SelectStockObject(int index) {
  if (index == WHITE_PEN || index == BLACK_PEN || index == NULL_PEN) SelectObject(&stock_pen(index));
  else if (index >= WHITE_BRUSH && index <= NULL_BRUSH) SelectObject(&stock_brush(index));
}

LOGFONTW canvas::SelectFont(const LOGFONTW& font) {
  canvas_core& k = m_state->core;
  const LOGFONTW previous = k.font;
  k.font = font;
  // Clearing the object marks the font as known by description alone, which makes the next
  // SelectObject go through described_font.
  k.font_obj = nullptr;
  return previous;
}

const LOGFONTW& canvas::GetCurrentFont() const { return m_state->core.font; }
const LOGPEN& canvas::GetCurrentPen() const { return m_state->core.pen; }
const LOGBRUSH& canvas::GetCurrentBrush() const { return m_state->core.brush; }

POINT canvas::SetWindowOrg(int x, int y) { return std::exchange(m_state->core.window_org, POINT{x, y}); }
POINT canvas::GetWindowOrg() const { return m_state->core.window_org; }
POINT canvas::OffsetWindowOrg(int dx, int dy) {
  const POINT o = m_state->core.window_org;
  return SetWindowOrg(o.x + dx, o.y + dy);
}
POINT canvas::SetViewportOrg(int x, int y) { return std::exchange(m_state->core.viewport_org, POINT{x, y}); }
POINT canvas::GetViewportOrg() const { return m_state->core.viewport_org; }
POINT canvas::OffsetViewportOrg(int dx, int dy) {
  const POINT o = m_state->core.viewport_org;
  return SetViewportOrg(o.x + dx, o.y + dy);
}

// Takes logical coordinates but stores the clip in device coordinates, so moving an origin later
// does not move the clip. The flag and the list are separate facts: clipped with no rectangles
// hides everything, unclipped hides nothing.
int canvas::IntersectClipRect(const RECT& r) {
  canvas_core& k = m_state->core;
  const RECT d = canvas_ops::to_device(*this, r);
  if (!k.clipped) {
    k.clipped = true;
    k.clip.clear();
    const RECT i = intersect(d, whole_area(*this));
    if (!empty(i)) k.clip.push_back(i);
  } else {
    std::vector<RECT> next;
    for (const RECT& c : k.clip) {
      const RECT i = intersect(c, d);
      if (!empty(i)) next.push_back(i);
    }
    k.clip = std::move(next);
  }
  return region_kind(k.clip);
}

// Subtracting can split the clip. Taking {20, 20, 40, 40} out of {0, 0, 100, 100} leaves four
// rectangles: a band above, one below and a piece on either side, reported as COMPLEXREGION.
int canvas::ExcludeClipRect(const RECT& r) {
  canvas_core& k = m_state->core;
  const RECT d = canvas_ops::to_device(*this, r);
  if (!k.clipped) {
    k.clipped = true;
    k.clip = {whole_area(*this)};
  }
  cairo_region_t* region = make_region(k.clip);
  if (!empty(d)) {
    const cairo_rectangle_int_t cr{d.left, d.top, d.right - d.left, d.bottom - d.top};
    cairo_region_subtract_rectangle(region, &cr);
  }
  k.clip = region_rects(region);
  cairo_region_destroy(region);
  return region_kind(k.clip);
}

int canvas::SelectClipRgn(const CRgn* region) { return SelectClipRgn(region, RGN_COPY); }

// The region's rectangles are used as device coordinates, without the origins. A null region with
// RGN_COPY removes the clip; with another mode it is an error and changes nothing.
int canvas::SelectClipRgn(const CRgn* region, int mode) {
  canvas_core& k = m_state->core;
  if (!region) {
    if (mode != RGN_COPY) return ERROR;
    k.clipped = false;
    k.clip.clear();
    return SIMPLEREGION;
  }
  cairo_region_t* next = make_region(region->Rects());
  if (mode != RGN_COPY) {
    // An unclipped canvas counts as its whole area here, so that combining has something to start
    // from.
    cairo_region_t* current = make_region(k.clipped ? k.clip : std::vector<RECT>{whole_area(*this)});
    switch (mode) {
      case RGN_AND: cairo_region_intersect(current, next); break;
      case RGN_OR: cairo_region_union(current, next); break;
      case RGN_XOR: cairo_region_xor(current, next); break;
      case RGN_DIFF: cairo_region_subtract(current, next); break;
      default: break;
    }
    // The combined result is in `current`; the swap moves it to `next`, where the plain copy also
    // has its region, and leaves the operand to be destroyed.
    std::swap(current, next);
    cairo_region_destroy(current);
  }
  k.clipped = true;
  k.clip = region_rects(next);
  cairo_region_destroy(next);
  return region_kind(k.clip);
}

int canvas::GetClipBox(RECT* out) const {
  const canvas_core& k = m_state->core;
  RECT box = whole_area(*this);
  int kind = SIMPLEREGION;
  if (k.clipped) {
    kind = region_kind(k.clip);
    box = {};
    bool first = true;
    for (const RECT& r : k.clip) {
      box = first ? r : RECT{std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                              std::max(box.bottom, r.bottom)};
      first = false;
    }
  }
  // With a window origin of 3 and a viewport origin of 10 the shift is -7, so device x 50 is
  // reported as logical 43.
  if (out) {
    // Back to logical coordinates.
    const int dx = k.window_org.x - k.viewport_org.x, dy = k.window_org.y - k.viewport_org.y;
    *out = {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
  }
  return kind;
}

bool canvas::PtVisible(int x, int y) const {
  const POINT d = canvas_ops::to_device(*this, x, y);
  // A point counts as the one-pixel rectangle to its right and below, so a point on the right or
  // bottom edge of the clip is not visible.
  for (const RECT& r : canvas_ops::clip_rects(*this, {d.x, d.y, d.x + 1, d.y + 1}))
    if (!empty(r)) return true;
  return false;
}

// Returns the depth after pushing, so the first save is number 1, a value RestoreDC accepts.
int canvas::SaveDC() {
  m_state->saved.push_back(m_state->core);
  return static_cast<int>(m_state->saved.size());
}

bool canvas::RestoreDC(int saved) {
  auto& stack = m_state->saved;
  const int n = static_cast<int>(stack.size());
  // Positive numbers name a save, negative ones count back from the latest. With three saves, -1
  // gives index 2 and 1 gives index 0; 0 gives -1 and is refused.
  const int index = saved < 0 ? n + saved : saved - 1;
  if (index < 0 || index >= n) return false;
  m_state->core = stack[index];
  // Drops the restored entry and the ones saved after it. This has to follow the copy above, since
  // it destroys that entry.
  stack.resize(index);
  return true;
}

// --- the former small interface ---------------------------------------------

void canvas::fill_rect(const RECT& r, COLORREF color) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  std::vector<pixel_run> runs;
  canvas_ops::rect_runs(canvas_ops::to_device(*this, r), runs);
  // R2_COPYPEN is passed explicitly, so the fill ignores the canvas's drawing mode; the clip still
  // applies.
  canvas_ops::fill_runs(*this, runs, canvas_ops::solid_paint(*this, to_pixel(color), R2_COPYPEN));
}

// Borrows MoveTo and LineTo by swapping in a solid one-pixel pen and copy mode, then puts back
// pen, mode and current position. Writing the state directly leaves the selected pen object as it
// was.
void canvas::line(POINT a, POINT b, COLORREF color) {
  canvas_core& k = m_state->core;
  const LOGPEN pen = k.pen;
  const int rop = k.rop2;
  const POINT pos = m_state->pos;
  k.pen = {PS_SOLID, {1, 0}, color};
  k.rop2 = R2_COPYPEN;
  MoveTo(a.x, a.y);
  LineTo(b.x, b.y);
  k.pen = pen;
  k.rop2 = rop;
  m_state->pos = pos;
}

void canvas::draw_text(const std::u16string& text, const RECT& r, const LOGFONTW& font, COLORREF color, UINT format) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  canvas_core& k = m_state->core;
  const LOGFONTW f = k.font;
  const COLORREF tc = k.text;
  const int mode = k.bk_mode;
  k.font = font;
  k.text = color;
  k.bk_mode = TRANSPARENT;
  RECT box = r;
  // DT_NOPREFIX keeps ampersands as ordinary text. DrawText gets a copy of the rectangle because
  // it takes a pointer it may write through, while the caller's is const.
  DrawText(text, &box, format | DT_NOPREFIX);
  k.font = f;
  k.text = tc;
  k.bk_mode = mode;
}

SIZE canvas::text_extent(const std::u16string& text, const LOGFONTW& font) const {
  // Measuring uses the current font, so it is exchanged for the call and put back. Though the
  // method is const, the state changes meanwhile, so one canvas must not be measured from two
  // threads at once.
  auto& k = const_cast<canvas_core&>(m_state->core);
  const LOGFONTW f = k.font;
  k.font = font;
  const SIZE s = GetTextExtent(text);
  k.font = f;
  return s;
}

// --- image and PDF targets ----------------------------------------------------

image_canvas::image_canvas(int width, int height) : m_width(std::max(width, 1)), m_height(std::max(height, 1)) {
  m_surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, m_width, m_height);
  set_target_surface(m_surface);
  // A new image surface starts as zeros, which is black here, so it is painted white. A context of
  // its own keeps the white source out of the state of the target's context.
  cairo_t* cr = cairo_create(m_surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
}

image_canvas::~image_canvas() {
  // Releases the target's context and clears its borrowed image pointer while the surface still
  // exists; the line below then drops the canvas's own reference.
  set_target_context(nullptr, false);
  cairo_surface_destroy(m_surface);
}

std::uint32_t image_canvas::pixel(int x, int y) const {
  // Outside the image the result is 0, the same value as a black pixel.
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
  const std::string tmp = path + ".tmp" + std::to_string(::getpid());
  if (cairo_surface_write_to_png(m_surface, tmp.c_str()) != CAIRO_STATUS_SUCCESS) {
    std::remove(tmp.c_str());
    return false;
  }
  // The temporary file sits beside the final path, so the rename stays within one directory and
  // replaces an existing picture in one step.
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// The document is written to a temporary name, and the final path is left alone until finish
// succeeds. A size that is not positive, or a surface that cannot be created, leaves the canvas
// without a context, and fill_runs then does nothing.
pdf_canvas::pdf_canvas(const std::string& path, double width_pt, double height_pt)
    : m_path(path), m_temp(path + ".tmp" + std::to_string(::getpid())) {
  if (width_pt <= 0 || height_pt <= 0) return;
  m_surface = cairo_pdf_surface_create(m_temp.c_str(), width_pt, height_pt);
  if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(m_surface);
    m_surface = nullptr;
    std::remove(m_temp.c_str());
    return;
  }
  set_target_context(cairo_create(m_surface), true);
  m_ok = true;
}

// Finishes a document the caller left open. The result is lost here, so a caller who needs to know
// whether the file was written must call finish itself.
pdf_canvas::~pdf_canvas() {
  if (m_ok && !m_finished) finish();
}

void pdf_canvas::show_page() {
  if (m_ok && !m_finished) cairo_show_page(context());
}

bool pdf_canvas::finish() {
  if (!m_ok || m_finished) return false;
  m_finished = true;
  // The owned context is released before its surface is finished. The target then has no context,
  // so fills after this point return early.
  set_target_context(nullptr, false);
  cairo_surface_finish(m_surface);
  // Finishing writes out the rest of the document, so write errors can show up as late as this;
  // the status has to be read after that and before the surface is destroyed.
  const bool good = cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(m_surface);
  m_surface = nullptr;
  if (!good || std::rename(m_temp.c_str(), m_path.c_str()) != 0) {
    std::remove(m_temp.c_str());
    return false;
  }
  return true;
}

}  // namespace kwin
