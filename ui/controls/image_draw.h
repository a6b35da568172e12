#pragma once
// Kelo::CKeloImageDraw: a 32-bit picture from the UI library's resources
// (optionally gzip-compressed) whose grey pixels can be tinted with a colour
// and which is blended, with an opacity, onto a 24-bit DIB section.
#include <cstdint>

#include "kernel/imaging/image_buffer.h"
#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloDIBSection;

class KELOVIEW_API CKeloImageDraw {
 public:
  // True only for a picture of 32 bits per pixel; one of another depth stays
  // loaded all the same.
  bool LoadImageW(unsigned id, const char16_t* type, bool compressed);
  // Tints the grey pixels of the rectangle (rows from the top): grey level c
  // takes the colour's hue and saturation and its lightness scaled by c/255.
  // The rectangle is clipped to the picture.
  void ConvColor(kwin::COLORREF colour, const kwin::RECT& rect);
  // Blends width x height pixels from (sx, sy) of the picture onto (dx, dy)
  // of the DIB (rows from the top of both), each with weight alpha x opacity.
  // Only pixels inside both pictures are touched. False when either has no
  // pixels or the DIB is not 24-bit.
  bool Draw(CKeloDIBSection& destination, int dx, int dy, int width, int height, int sx, int sy, float opacity) const;

  const image_buffer& image() const { return m_image; }
  image_buffer& image() { return m_image; }

 private:
  image_buffer m_image;
};

}  // namespace Kelo
