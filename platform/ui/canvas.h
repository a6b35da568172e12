#pragma once
// The canvas all custom drawing goes through: cairo and pango with the
// drawing semantics the controls rely on (rectangles exclude their right and
// bottom edges, a line excludes its last point, text is clipped to its
// rectangle). The same canvas paints into a window or an image, so drawing
// is tested without a display. So far: fills, lines and clipped text.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/kwin_export.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/win_types.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace kwin {

// Text placement inside the rectangle.
enum : UINT { DT_LEFT = 0, DT_CENTER = 1, DT_RIGHT = 2, DT_VCENTER = 4, DT_BOTTOM = 8, DT_SINGLELINE = 0x20 };

class KWIN_API canvas {
 public:
  // Draws on a cairo context the caller keeps alive.
  explicit canvas(cairo_t* cr);
  virtual ~canvas();
  canvas(const canvas&) = delete;
  canvas& operator=(const canvas&) = delete;

  // Pixels left..right-1 and top..bottom-1.
  void fill_rect(const RECT& r, COLORREF color);
  // A one-pixel line from a towards b, b itself not drawn.
  void line(POINT a, POINT b, COLORREF color);
  // Draws text in the font inside r, clipped to r.
  void draw_text(const std::u16string& text, const RECT& r, const LOGFONTW& font, COLORREF color, UINT format);
  SIZE text_extent(const std::u16string& text, const LOGFONTW& font);

 protected:
  cairo_t* m_cr;
};

// A canvas over a 32-bit image of its own.
class KWIN_API image_canvas : public canvas {
 public:
  image_canvas(int width, int height);
  ~image_canvas() override;
  int width() const { return m_width; }
  int height() const { return m_height; }
  // 0x00RRGGBB of a pixel; 0 outside.
  std::uint32_t pixel(int x, int y) const;
  bool save_png(const std::string& path) const;

 private:
  cairo_surface_t* m_surface = nullptr;
  int m_width;
  int m_height;
};

}  // namespace kwin
