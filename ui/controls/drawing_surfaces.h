#pragma once
// Kelo::CKeloAlphaDC: a memory context over a 32-bit DIB whose pixels can be
// given alpha, shrunk with coverage anti-aliasing and blended onto another
// context (the screen-compatible surfaces are in mem_dc.h).
#include <cstdint>

#include "platform/ui/bitmap.h"
#include "platform/ui/dc.h"
#include "ui/controls/mem_dc.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloAlphaDC : public CKeloScreenDC {
 public:
  // The DIB is at least 1 x 1; the recorded size is the one asked for.
  bool create(kwin::SIZE size);
  void destroy();
  // 0xAARRGGBB words, bottom row first.
  std::uint32_t* bits() const { return m_bits; }

  // Premultiplies every pixel (or those of the rectangle, y from the top)
  // with the alpha; with a key colour, pixels of that colour get alpha 0
  // and keep their colour.
  void fill_alpha(std::uint8_t alpha);
  void fill_alpha(std::uint8_t alpha, const kwin::RECT& rect);
  void fill_alpha(std::uint8_t alpha, kwin::COLORREF key);
  // False without bits or when the rectangle clipped to the surface is empty.
  bool fill_alpha(std::uint8_t alpha, kwin::COLORREF key, const kwin::RECT& rect);

  // Reduces this surface by the integral factor between the two recorded
  // sizes (equal in both directions) into the destination: each pixel the
  // average of its block, key pixels (0x00RRGGBB) counting as transparent.
  bool shrink(CKeloAlphaDC& destination, std::uint8_t alpha, std::uint32_t key) const;

  // Keyed fill_alpha of the rectangle (clipped to the surface), then a
  // per-pixel and constant alpha blend to the same place of the destination.
  void blt(kwin::canvas& destination, const kwin::RECT& rect, kwin::COLORREF key, std::uint8_t alpha,
           std::uint8_t constant_alpha);

 private:
  void premultiply(std::uint8_t alpha, const kwin::RECT& rect, bool keyed, std::uint32_t key);

  std::uint32_t* m_bits = nullptr;
};

}  // namespace Kelo
