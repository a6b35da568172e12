#pragma once
// The canvas's state and target (not exported), shared by its source files.
#include <cairo.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/bitmap_internal.h"
#include "platform/ui/canvas.h"

namespace kwin {

struct canvas_core {
  LOGPEN pen{PS_SOLID, {1, 0}, 0};
  CPen* pen_obj = nullptr;
  LOGBRUSH brush{BS_SOLID, 0xFFFFFF, 0};
  std::shared_ptr<const brush_pattern> pattern;
  CBrush* brush_obj = nullptr;
  LOGFONTW font;
  CFont* font_obj = nullptr;
  COLORREF text = 0, bk = 0xFFFFFF;
  int bk_mode = OPAQUE;
  int rop2 = R2_COPYPEN;
  UINT text_align = 0;
  int stretch = BLACKONWHITE;
  int poly_fill = ALTERNATE;
  POINT brush_org;
  POINT window_org, viewport_org;
  bool clipped = false;
  std::vector<RECT> clip;  // device coordinates, disjoint
};

struct canvas_state {
  canvas_core core;
  std::vector<canvas_core> saved;
  // Fonts selected by description have no object of the caller's: selecting
  // an object over one hands back one of these, which lives as long as the
  // canvas, so putting it back restores the description (one per distinct
  // description; a deque keeps their addresses).
  std::deque<CFont> described_fonts;
  POINT pos;       // current position, logical
  int style_pos = 0;  // where a styled pen's dash pattern stands
};

struct canvas_target {
  cairo_t* cr = nullptr;
  bool owns_cr = false;
  cairo_surface_t* image = nullptr;  // pixels the canvas may touch directly
  bitmap_data* bitmap = nullptr;     // held while selected
  ~canvas_target();
  void reset();
};

// What a pen, a brush or a pixel run paints with.
struct paint {
  enum kind_t { none, solid, hatch, pattern } kind = none;
  std::uint32_t colour = 0;  // 0x00RRGGBB
  int hatch_style = 0;
  const brush_pattern* tile = nullptr;
  std::uint32_t fg = 0, bg = 0;  // a mono tile's colours
  bool opaque_bk = false;
  std::uint32_t bk = 0;
  POINT org;  // device brush origin
  int rop2 = R2_COPYPEN;
};

struct pixel_run {
  int y, x0, x1;  // device pixels x0..x1-1 of row y
};

inline std::uint32_t to_pixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
inline COLORREF to_colorref(std::uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

std::uint32_t apply_rop2(int rop2, std::uint32_t pen, std::uint32_t dest);
std::uint32_t apply_rop3(DWORD rop, std::uint32_t pat, std::uint32_t src, std::uint32_t dest);
bool hatch_bit(int style, int x, int y);

struct canvas_ops {
  static canvas_state& st(canvas& c) { return *c.m_state; }
  static const canvas_state& st(const canvas& c) { return *c.m_state; }
  static canvas_target& tg(canvas& c) { return *c.m_target; }
  static const canvas_target& tg(const canvas& c) { return *c.m_target; }
  static POINT to_device(const canvas& c, int x, int y) {
    const canvas_core& k = c.m_state->core;
    return {x - k.window_org.x + k.viewport_org.x, y - k.window_org.y + k.viewport_org.y};
  }
  static RECT to_device(const canvas& c, const RECT& r) {
    const POINT a = to_device(c, r.left, r.top);
    return {a.x, a.y, a.x + r.right - r.left, a.y + r.bottom - r.top};
  }
  // The brush or pen colour as a paint.
  static paint brush_paint(const canvas& c);
  static paint pen_paint(const canvas& c, std::uint32_t colour);
  static paint solid_paint(const canvas& c, std::uint32_t colour, int rop2);
  // Paints runs through the clip region and the raster operation.
  static void fill_runs(canvas& c, const std::vector<pixel_run>& runs, const paint& p);
  static void rect_runs(const RECT& device, std::vector<pixel_run>& out);
  // Before and after touching the target.
  static void begin(canvas& c);
  static void end(canvas& c);
  // Sets the clip region on the cairo context (inside a cairo_save).
  static void apply_clip(canvas& c);
  // The device rectangles of the clip, intersected with the target.
  static std::vector<RECT> clip_rects(const canvas& c, const RECT& bounds);
  static bool device_bounds(const canvas& c, RECT& out);
  // Runs of the pixels a path covers (antialiasing off), in device space.
  static void path_runs(canvas& c, const RECT& bounds, const std::function<void(cairo_t*)>& path,
                        cairo_fill_rule_t rule, bool stroke, std::vector<pixel_run>& out);
};

}  // namespace kwin
