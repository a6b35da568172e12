#pragma once
// Bitmaps a canvas draws into: screen-compatible bitmaps (pixels the canvas
// owns) and device-independent ones (DIB sections), whose bits keep the
// layout their header gives (1, 4, 8, 16, 24 or 32 bits, bottom-up rows
// unless the height is negative, rows padded to 4 bytes) and are read and
// written directly by their owner. Drawing into a DIB section goes through a
// drawing copy; GdiFlush (and bits access through the bitmap) brings the
// bits up to date, and the next drawing picks up what was written into them.
#include <cstdint>

#include "platform/ui/kwin_export.h"
#include "platform/ui/win_types.h"

namespace kwin {

class CDC;

struct BITMAPINFOHEADER {
  DWORD biSize = 0;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;
  WORD biPlanes = 0;
  WORD biBitCount = 0;
  DWORD biCompression = 0;
  DWORD biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};

struct RGBQUAD {
  BYTE rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

struct BITMAP {
  std::int32_t bmType = 0;
  std::int32_t bmWidth = 0;
  std::int32_t bmHeight = 0;
  std::int32_t bmWidthBytes = 0;
  WORD bmPlanes = 0;
  WORD bmBitsPixel = 0;
  void* bmBits = nullptr;
};

constexpr DWORD BI_RGB = 0, BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;

struct bitmap_data;
using HBITMAP = bitmap_data*;

// Bytes of one stored row of a DIB: padded to a multiple of 4.
constexpr std::int64_t dib_stride(std::int64_t width, int bit_count) { return ((width * bit_count + 31) / 32) * 4; }

// A DIB section: width and |height| of at least 1, bit count 1, 4, 8, 16, 24
// or 32 with BI_RGB; the colour table (2^n entries for n <= 8, fewer when
// biClrUsed says so) is read from `info`. The bits start zeroed. Null on
// any other header; `bits` then receives null too.
KWIN_API HBITMAP CreateDIBSection(const void* dc, const BITMAPINFO* info, UINT usage, void** bits,
                                  const void* section, DWORD offset);
// Releases the handle's hold; a bitmap still selected into a canvas lives on
// until it is deselected. False for a null handle.
KWIN_API bool DeleteObject(HBITMAP bitmap);
// Brings the bits of every DIB section drawn into up to date.
KWIN_API bool GdiFlush();
// True for a DIB section that stores its rows from the top (made with a
// negative height).
KWIN_API bool IsTopDownDIB(HBITMAP bitmap);

class KWIN_API CBitmap {
 public:
  CBitmap() = default;
  virtual ~CBitmap();
  CBitmap(const CBitmap&) = delete;
  CBitmap& operator=(const CBitmap&) = delete;

  // A screen-compatible bitmap (24-bit colour, contents undefined: black).
  bool CreateCompatibleBitmap(CDC* dc, int width, int height);
  // A monochrome bitmap from 1-bit rows padded to 16 bits (the classic
  // layout of pattern brushes); other depths make a compatible bitmap and
  // take the bits as 32-bit 0x00RRGGBB words.
  bool CreateBitmap(int width, int height, UINT planes, UINT bit_count, const void* bits);
  bool Attach(HBITMAP bitmap);
  HBITMAP Detach();
  bool DeleteObject();
  HBITMAP GetSafeHandle() const { return m_hObject; }
  operator HBITMAP() const { return m_hObject; }  // NOLINT
  // Width, height, stored row bytes, depth; bmBits for a DIB section (after
  // bringing it up to date).
  int GetBitmap(BITMAP* out) const;

 protected:
  HBITMAP m_hObject = nullptr;
};

}  // namespace kwin
