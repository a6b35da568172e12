#pragma once
// A multi-line text of an axis measured and placed as one block: its lines
// with their sizes and offsets for an escapement, the rotated corners, the
// enclosing box and the offset of its centre.
#include <string>
#include <vector>

#include "platform/ui/canvas.h"

namespace Kelo {

struct graph_text_block {
  struct line {
    std::u16string text;
    kwin::SIZE size;
    kwin::POINT offset;
  };
  std::vector<line> lines;
  int W = 0, H = 0;
  kwin::POINT P[4];
  int BW = 0, BH = 0;
  kwin::POINT C;

  // Measures in the canvas's selected font.
  void make(const kwin::canvas& dc, const std::u16string& text, int escapement);
  // Writes each line at the anchor plus its offset.
  void draw(kwin::canvas& dc, int x, int y) const;
};

}  // namespace Kelo
