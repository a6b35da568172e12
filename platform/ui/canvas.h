#pragma once
// The canvas all custom drawing goes through: cairo and pango with the
// drawing semantics the controls rely on. Rectangles cover left..right-1 and
// top..bottom-1, a line leaves its last point out, one-pixel pens are exact
// pixels (dashed, dotted and alternate-pixel ones included) and go through
// the raster operation selected, brushes are solid, hatched or patterned,
// text is measured and drawn with the classic format flags (ellipses,
// prefixes, word breaks, opaque backgrounds, clipping), and bitmaps are
// copied, stretched and alpha-blended.
//
// Targets: an image the canvas owns (image_canvas, saved as PNG), a bitmap
// selected into a device context (dc.h), a PDF page (pdf_canvas) or any
// cairo context (a window's paint context). On images every operation is
// exact to the pixel; on vector targets (PDF, windows) raster operations
// other than copy are approximated.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/bitmap.h"
#include "platform/ui/cursor.h"
#include "platform/ui/gdi_objects.h"
#include "platform/ui/kwin_export.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/win_types.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace kwin {

// Text formats.
enum : UINT {
  DT_TOP = 0, DT_LEFT = 0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
  DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_TABSTOP = 0x80, DT_NOCLIP = 0x100,
  DT_EXTERNALLEADING = 0x200, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_INTERNAL = 0x1000,
  DT_EDITCONTROL = 0x2000, DT_PATH_ELLIPSIS = 0x4000, DT_END_ELLIPSIS = 0x8000, DT_MODIFYSTRING = 0x10000,
  DT_RTLREADING = 0x20000, DT_WORD_ELLIPSIS = 0x40000, DT_NOFULLWIDTHCHARBREAK = 0x80000,
  DT_HIDEPREFIX = 0x100000, DT_PREFIXONLY = 0x200000
};
constexpr UINT ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4;
// Text alignment of TextOut and ExtTextOut.
constexpr UINT TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24;
// Background modes.
constexpr int TRANSPARENT = 1, OPAQUE = 2;
// Raster operations of pens and brushes (pen P, destination D).
constexpr int R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5,
              R2_NOT = 6, R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11,
              R2_MERGENOTPEN = 12, R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;
// Raster operations of blits (pattern P, source S, destination D).
constexpr DWORD SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008, NOTSRCERASE = 0x001100A6, MERGECOPY = 0x00C000CA,
                MERGEPAINT = 0x00BB0226, PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09, PATINVERT = 0x005A0049,
                DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062;
// Stretching: nearest pixels, or averaged.
constexpr int BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4;
// Polygon filling.
constexpr int ALTERNATE = 1, WINDING = 2;
// Alpha blending.
constexpr BYTE AC_SRC_OVER = 0, AC_SRC_ALPHA = 1;
struct BLENDFUNCTION {
  BYTE BlendOp = AC_SRC_OVER, BlendFlags = 0, SourceConstantAlpha = 255, AlphaFormat = 0;
};
// Clip region answers.
constexpr int ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;
constexpr int RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

struct TEXTMETRICW {
  std::int32_t tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0, tmExternalLeading = 0,
               tmAveCharWidth = 0, tmMaxCharWidth = 0, tmWeight = 0;
};

// Icons: a picture with alpha (premultiplied 0xAARRGGBB words, rows from the
// top). Cursor pictures (cursor.h) draw as icons too.
KWIN_API HICON CreateIconFromPixels(int width, int height, const std::uint32_t* premultiplied_argb);
// Copies a 32-bit image_buffer-style picture: rows of blue, green, red,
// alpha bytes (straight alpha), `stride` bytes apart, from the top.
KWIN_API HICON CreateIconFromBGRA(int width, int height, const std::uint8_t* rows, std::int64_t stride);
// False for a handle that is not an icon made here (cursors live forever).
KWIN_API bool DestroyIcon(HICON icon);
KWIN_API SIZE IconSize(HICON icon);
constexpr UINT DI_MASK = 1, DI_IMAGE = 2, DI_NORMAL = 3;

struct canvas_state;
struct canvas_target;

class KWIN_API canvas {
 public:
  // Draws on a cairo context the caller keeps alive (a window's paint
  // context, a printed page); its transformation and clip stay as given.
  explicit canvas(cairo_t* cr);
  virtual ~canvas();
  canvas(const canvas&) = delete;
  canvas& operator=(const canvas&) = delete;

  // --- state -----------------------------------------------------------
  COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const;
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const;
  int SetBkMode(int mode);
  int GetBkMode() const;
  int SetROP2(int mode);
  int GetROP2() const;
  UINT SetTextAlign(UINT align);
  UINT GetTextAlign() const;
  int SetStretchBltMode(int mode);
  int SetPolyFillMode(int mode);
  POINT SetBrushOrg(int x, int y);

  // Selected objects: the previous one is returned (a stock object of the
  // canvas at first; for a font selected by description, an object of the
  // canvas that selects that description again). The description is copied
  // when selected.
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  // NULL_PEN, BLACK_PEN, WHITE_PEN, NULL_BRUSH, WHITE_BRUSH, BLACK_BRUSH, ...
  void SelectStockObject(int index);
  // Selects a font by its description; returns the one selected before.
  LOGFONTW SelectFont(const LOGFONTW& font);
  const LOGFONTW& GetCurrentFont() const;
  const LOGPEN& GetCurrentPen() const;
  const LOGBRUSH& GetCurrentBrush() const;

  // Logical to device: device = logical - window origin + viewport origin.
  POINT SetWindowOrg(int x, int y);
  POINT GetWindowOrg() const;
  POINT OffsetWindowOrg(int dx, int dy);
  POINT SetViewportOrg(int x, int y);
  POINT GetViewportOrg() const;
  POINT OffsetViewportOrg(int dx, int dy);

  // Clipping, in logical coordinates when given (kept in device ones).
  int IntersectClipRect(const RECT& r);
  int ExcludeClipRect(const RECT& r);
  // Null removes the clip region; a region is taken in device coordinates.
  int SelectClipRgn(const CRgn* region);
  int SelectClipRgn(const CRgn* region, int mode);
  int GetClipBox(RECT* out) const;
  bool PtVisible(int x, int y) const;

  // Saves the state (objects, colours, modes, origins, clip); RestoreDC(-1)
  // goes back to the last save.
  int SaveDC();
  bool RestoreDC(int saved);

  // --- pixels, lines and shapes ----------------------------------------
  COLORREF GetPixel(int x, int y) const;
  COLORREF SetPixel(int x, int y, COLORREF color);
  POINT MoveTo(int x, int y);
  POINT MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  POINT GetCurrentPosition() const;
  bool LineTo(int x, int y);
  bool LineTo(POINT p) { return LineTo(p.x, p.y); }
  bool Polyline(const POINT* points, int count);
  // Outlined with the pen, filled with the brush.
  bool Rectangle(int left, int top, int right, int bottom);
  bool Rectangle(const RECT& r) { return Rectangle(r.left, r.top, r.right, r.bottom); }
  bool Ellipse(int left, int top, int right, int bottom);
  bool Ellipse(const RECT& r) { return Ellipse(r.left, r.top, r.right, r.bottom); }
  bool Polygon(const POINT* points, int count);

  void FillRect(const RECT& r, const CBrush* brush);
  // Fills with a colour; like the classic call it leaves the colour as the
  // background colour.
  void FillSolidRect(const RECT& r, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color) { FillSolidRect(RECT{x, y, x + cx, y + cy}, color); }
  // A one-pixel frame just inside the rectangle.
  void FrameRect(const RECT& r, const CBrush* brush);
  void Draw3dRect(const RECT& r, COLORREF top_left, COLORREF bottom_right);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF top_left, COLORREF bottom_right) {
    Draw3dRect(RECT{x, y, x + cx, y + cy}, top_left, bottom_right);
  }
  void InvertRect(const RECT& r);
  // Inverts every other pixel of the one-pixel frame; a second call takes it away.
  void DrawFocusRect(const RECT& r);
  bool PatBlt(int x, int y, int width, int height, DWORD rop);

  // --- text --------------------------------------------------------------
  // Returns the text height (with DT_VCENTER or DT_BOTTOM: from the top of
  // the rectangle to the bottom of the text); DT_CALCRECT only measures and
  // sets the rectangle's right and bottom.
  int DrawText(const std::u16string& text, RECT* r, UINT format);
  int DrawText(const char16_t* text, int count, RECT* r, UINT format);
  bool TextOut(int x, int y, const std::u16string& text);
  bool ExtTextOut(int x, int y, UINT options, const RECT* r, const std::u16string& text);
  // Extent in the selected font (height: the font's cell height).
  SIZE GetTextExtent(const std::u16string& text) const;
  bool GetTextMetrics(TEXTMETRICW* out) const;
  // The widest of `count` texts, text(n) giving the n-th (null or empty for
  // none), each as wide as GetTextExtent makes it: the width of a column
  // of tens of thousands of cells.
  int GetWidestText(std::size_t count, const std::function<const char16_t*(std::size_t)>& text) const;

  // --- pictures ------------------------------------------------------------
  bool DrawIcon(int x, int y, HICON icon);
  bool DrawIconEx(int x, int y, HICON icon, int width, int height, UINT flags = DI_NORMAL);
  // Copies from a canvas over an image or bitmap.
  bool BitBlt(int x, int y, int width, int height, const canvas* source, int sx, int sy, DWORD rop);
  bool StretchBlt(int x, int y, int width, int height, const canvas* source, int sx, int sy, int swidth,
                  int sheight, DWORD rop);
  // From DIB bits; for a bottom-up DIB the source y counts from its bottom row.
  int StretchDIBits(int x, int y, int width, int height, int sx, int sy, int swidth, int sheight, const void* bits,
                    const BITMAPINFO* info, UINT usage, DWORD rop);
  int SetDIBitsToDevice(int x, int y, int width, int height, int sx, int sy, const void* bits, const BITMAPINFO* info);
  // Source-over blend with the constant alpha, and with AC_SRC_ALPHA the
  // source's premultiplied per-pixel alpha (32-bit DIB sections; other
  // sources count as opaque).
  bool AlphaBlend(int x, int y, int width, int height, const canvas* source, int sx, int sy, int swidth, int sheight,
                  BLENDFUNCTION blend);

  // --- the former small interface, kept for simple drawing ----------------
  void fill_rect(const RECT& r, COLORREF color);
  void line(POINT a, POINT b, COLORREF color);
  void draw_text(const std::u16string& text, const RECT& r, const LOGFONTW& font, COLORREF color, UINT format);
  SIZE text_extent(const std::u16string& text, const LOGFONTW& font) const;

  // Device pixel size of the target (0 x 0 for a context of unknown size).
  SIZE target_size() const;

 protected:
  canvas();
  // Retargets to an image surface (RGB24) or a bitmap; the state stays.
  void set_target_surface(cairo_surface_t* surface);
  void set_target_bitmap(HBITMAP bitmap);
  // Retargets to a cairo context (owned: destroyed with the canvas).
  void set_target_context(cairo_t* cr, bool owned);
  HBITMAP target_bitmap() const;
  cairo_surface_t* target_surface() const;
  cairo_t* context() const;

 private:
  friend struct canvas_ops;
  // The canvas's own object for a font selected by description.
  CFont* described_font(const LOGFONTW& font);
  std::unique_ptr<canvas_state> m_state;
  std::unique_ptr<canvas_target> m_target;
};

// A canvas over a 24-bit image of its own, white at first.
class KWIN_API image_canvas : public canvas {
 public:
  image_canvas(int width, int height);
  ~image_canvas() override;
  int width() const { return m_width; }
  int height() const { return m_height; }
  // 0x00RRGGBB of a pixel; 0 outside.
  std::uint32_t pixel(int x, int y) const;
  // Through a temporary file and a rename.
  bool save_png(const std::string& path) const;

 private:
  cairo_surface_t* m_surface = nullptr;
  int m_width;
  int m_height;
};

// A PDF document of pages of one size in points; the canvas draws one
// device unit per point. The file appears whole at finish (or destruction).
class KWIN_API pdf_canvas : public canvas {
 public:
  pdf_canvas(const std::string& path, double width_pt, double height_pt);
  ~pdf_canvas() override;
  bool ok() const { return m_ok; }
  void show_page();
  bool finish();

 private:
  std::string m_path, m_temp;
  cairo_surface_t* m_surface = nullptr;
  bool m_ok = false;
  bool m_finished = false;
};

}  // namespace kwin
