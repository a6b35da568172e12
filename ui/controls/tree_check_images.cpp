/*
 * Draws the check box and radio pictures pixel by pixel, so no bitmap resource is needed. Picture
 * 0 skips the pixel loop and stays all zero, which keeps the others at their indexes.
 */
#include "ui/controls/tree_check_images.h"

#include <cstdint>
#include <vector>

#include "platform/ui/canvas.h"

namespace Kelo {

void MakeTreeCheckImages(kwin::CImageList& list) {
  list.Create(16, 16);
  for (int i = 0; i < 7; ++i) {
    std::vector<std::uint32_t> px(256, 0);
    const bool radio = i >= 4;
    const int check = radio ? i - 4 : i - 1;
    for (int y = 2; i > 0 && y < 15; ++y)
      for (int x = 2; x < 15; ++x) {
        const int dx = 2 * x - 16, dy = 2 * y - 16;  // doubled offsets from the centre
        const int d2 = dx * dx + dy * dy;
        // In doubled offsets 169 is 13 squared, a radius of 6.5 pixels; the ring begins beyond
        // 121, a radius of 5.5.
        if (radio && d2 > 169) continue;
        const bool edge = radio ? d2 > 121 : (x == 2 || x == 14 || y == 2 || y == 14);
        std::uint32_t c = edge ? 0xFF505050u : 0xFFFFFFFFu;
        if (!edge && check == 1) {
          // A tick for a box, a dot for a radio item.
          const bool mark = radio ? d2 < 36 : (x >= 4 && x <= 7 && y - x == 4) || (x >= 7 && x <= 12 && x + y == 18) ||
                                                  (x >= 4 && x <= 7 && y - x == 5) || (x >= 7 && x <= 12 && x + y == 19);
          // The tick runs from (4, 8) down to (7, 11) and up to (12, 6), repeated one pixel lower
          // for thickness.
          if (mark) c = 0xFF202020u;
        }
        if (!edge && check == 2 && (radio ? d2 < 36 : (x >= 5 && x <= 11 && y >= 5 && y <= 11))) c = 0xFF909090u;
        px[static_cast<std::size_t>(y * 16 + x)] = c;
      }
    list.Add(kwin::CreateIconFromPixels(16, 16, px.data()));
  }
}

}  // namespace Kelo
