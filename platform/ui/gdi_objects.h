#pragma once
// Fonts, pens, brushes and regions as drawing code holds them: a logical
// description that stays valid while the object lives. The canvas reads the
// description when the object is selected, so code that only keeps fonts and
// colours needs no toolkit, and a deleted object never leaves a canvas with a
// dangling reference.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/kwin_export.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/win_types.h"

namespace kwin {

class CBitmap;

// Pen styles: the dash kind, the end caps and joins of wide pens, and the
// pen type (cosmetic pens are one pixel whatever the mapping).
constexpr UINT PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
               PS_INSIDEFRAME = 6, PS_USERSTYLE = 7, PS_ALTERNATE = 8, PS_STYLE_MASK = 0xF;
constexpr UINT PS_ENDCAP_ROUND = 0, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_ENDCAP_MASK = 0xF00;
constexpr UINT PS_JOIN_ROUND = 0, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000, PS_JOIN_MASK = 0xF000;
constexpr UINT PS_COSMETIC = 0, PS_GEOMETRIC = 0x10000, PS_TYPE_MASK = 0xF0000;

// Brush styles and hatches.
constexpr UINT BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2, BS_PATTERN = 3;
constexpr int HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5;

// Stock objects.
constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4, NULL_BRUSH = 5,
              HOLLOW_BRUSH = NULL_BRUSH, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, DC_BRUSH = 18, DC_PEN = 19;

struct LOGPEN {
  UINT lopnStyle = PS_SOLID;
  POINT lopnWidth;
  COLORREF lopnColor = 0;
};

struct LOGBRUSH {
  UINT lbStyle = BS_SOLID;
  COLORREF lbColor = 0;
  std::uintptr_t lbHatch = 0;
};

class CFont {
 public:
  CFont() = default;
  bool CreateFontIndirect(const LOGFONTW& font) {
    m_font = font;
    m_created = true;
    ++m_generation;
    return true;
  }
  void DeleteObject() { m_created = false; }
  // Non-null while a font is created; changes when it is made again.
  const void* GetSafeHandle() const { return m_created ? this : nullptr; }
  bool GetLogFont(LOGFONTW& out) const {
    if (m_created) out = m_font;
    return m_created;
  }
  const LOGFONTW& LogFont() const { return m_font; }
  unsigned Generation() const { return m_generation; }

 private:
  LOGFONTW m_font;
  bool m_created = false;
  unsigned m_generation = 0;
};

class CPen {
 public:
  CPen() = default;
  CPen(UINT style, int width, COLORREF color) { CreatePen(style, width, color); }
  bool CreatePen(UINT style, int width, COLORREF color) {
    m_pen.lopnStyle = style;
    m_pen.lopnWidth = {width < 0 ? 0 : width, 0};
    m_pen.lopnColor = color;
    m_created = true;
    return true;
  }
  // The extended form: cosmetic pens take the brush's colour and are one
  // pixel wide; geometric pens keep their width, caps and joins.
  bool CreatePen(UINT style, int width, const LOGBRUSH* brush) {
    if (!brush) return false;
    const bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
    if (!geometric && width != 1) return false;
    const UINT kind = brush->lbStyle == BS_NULL ? PS_NULL : style;
    return CreatePen(kind, width, brush->lbColor);
  }
  bool CreatePenIndirect(const LOGPEN& pen) { return CreatePen(pen.lopnStyle, pen.lopnWidth.x, pen.lopnColor); }
  void DeleteObject() { m_created = false; }
  const void* GetSafeHandle() const { return m_created ? this : nullptr; }
  const LOGPEN& LogPen() const { return m_pen; }

 private:
  LOGPEN m_pen;
  bool m_created = false;
};

// A brush's pattern: colours of a small tile, or bits of a monochrome one
// that take the text colour (0) and the background colour (1) when drawn.
struct brush_pattern {
  int width = 0, height = 0;
  bool mono = false;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, or 0/1 for a mono tile; rows from the top
};

class KWIN_API CBrush {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
  bool CreateSolidBrush(COLORREF color) {
    m_brush = {BS_SOLID, color, 0};
    m_pattern.reset();
    m_created = true;
    return true;
  }
  bool CreateHatchBrush(int hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return false;
    m_brush = {BS_HATCHED, color, static_cast<std::uintptr_t>(hatch)};
    m_pattern.reset();
    m_created = true;
    return true;
  }
  // A tile from the bitmap's pixels (a monochrome bitmap stays two-coloured).
  bool CreatePatternBrush(const CBitmap* bitmap);
  bool CreateBrushIndirect(const LOGBRUSH& brush) {
    if (brush.lbStyle == BS_HATCHED) return CreateHatchBrush(static_cast<int>(brush.lbHatch), brush.lbColor);
    if (brush.lbStyle == BS_NULL) {
      m_brush = brush;
      m_pattern.reset();
      m_created = true;
      return true;
    }
    return CreateSolidBrush(brush.lbColor);
  }
  void DeleteObject() { m_created = false; }
  const void* GetSafeHandle() const { return m_created ? this : nullptr; }
  COLORREF Color() const { return m_brush.lbColor; }
  const LOGBRUSH& LogBrush() const { return m_brush; }
  const std::shared_ptr<const brush_pattern>& Pattern() const { return m_pattern; }

 private:
  LOGBRUSH m_brush;
  std::shared_ptr<const brush_pattern> m_pattern;
  bool m_created = false;
};

// A region as a union of rectangles.
class CRgn {
 public:
  CRgn() = default;
  bool CreateRectRgn(int left, int top, int right, int bottom) { return CreateRectRgnIndirect({left, top, right, bottom}); }
  bool CreateRectRgnIndirect(const RECT& r) {
    m_rects.clear();
    if (r.right > r.left && r.bottom > r.top) m_rects.push_back(r);
    m_created = true;
    return true;
  }
  void DeleteObject() {
    m_rects.clear();
    m_created = false;
  }
  const void* GetSafeHandle() const { return m_created ? this : nullptr; }
  const std::vector<RECT>& Rects() const { return m_rects; }
  void AddRect(const RECT& r) {
    if (r.right > r.left && r.bottom > r.top) m_rects.push_back(r);
  }

 private:
  std::vector<RECT> m_rects;
  bool m_created = false;
};

}  // namespace kwin
