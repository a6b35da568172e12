/*
 * Splits a text at its line breaks, measures it and places each line relative to one anchor for a
 * given rotation. make must run before draw, with the same font selected, because draw only adds
 * the stored offsets to the anchor.
 */
#include "ui/graph/graph_text_block.h"

#include <algorithm>
#include <cmath>

namespace Kelo {

using namespace kwin;

void graph_text_block::make(const canvas& dc, const std::u16string& text, int escapement) {
  lines.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(u'\n', start);
    // An empty text still gives one line, and a trailing break adds an empty one.
    lines.push_back({text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start), {}, {}});
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  W = H = 0;
  for (line& l : lines) {
    l.size = dc.GetTextExtent(l.text);
    W = std::max(W, l.size.cx);
    H += l.size.cy;
  }
  // Escapement counts tenths of a degree, so 900 becomes 90 degrees.
  const double a = escapement / 10.0 * M_PI / 180.0;
  const double ca = std::cos(a), sa = std::sin(a);
  auto R = [&](double x, double y) { return POINT{int(x * ca - y * sa), int(x * sa + y * ca)}; };
  P[0] = R(0, 0);
  P[1] = R(0, H);
  P[2] = R(W, H);
  P[3] = R(W, 0);
  int x0 = P[0].x, x1 = P[0].x, y0 = P[0].y, y1 = P[0].y;
  for (const POINT& p : P) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  BW = x1 - x0;
  BH = y1 - y0;
  C = R(-(W / 2), H / 2);
  int Y = 0;
  for (line& l : lines) {
    // Up to 45 degrees lines are centred: 60 wide in a block of 100 starts at 20.
    if (escapement <= 450) {
      l.offset = R((W - l.size.cx) / 2, Y);
      Y += l.size.cy;
    } else {
      l.offset = R(l.size.cx - W, Y);
      Y -= l.size.cy;
    }
  }
}

void graph_text_block::draw(canvas& dc, int x, int y) const {
  for (const line& l : lines) dc.ExtTextOut(x + l.offset.x, y + l.offset.y, 0, nullptr, l.text);
}

}  // namespace Kelo
