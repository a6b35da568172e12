/*
 * Turns section sizes and states into pixel positions for a scrolled column, keeping nothing
 * between calls. hit_test() builds on place(), so a click is judged against the same caption
 * positions that place() gives for that p. The scroll_by functions and ensure_visible() return raw
 * positions that may lie outside the content; clamp_scroll() bounds such a value, using a content
 * height like the one measure() sums up.
 */
#include "ui/controls/tool_pane_layout.h"

#include <algorithm>

namespace Kelo::tool_pane {

kwin::SIZE measure(const std::vector<section_geometry>& sections, int caption_height) {
  kwin::SIZE size;
  for (const section_geometry& s : sections) {
    if (!s.exists) continue;
    if (s.state == expanded) {
      size.cx = std::max(size.cx, s.initial_width);
      size.cy += caption_height + s.height;
    } else if (s.state == minimized) {
      size.cy += caption_height;
    }
  }
  return size;
}

int clamp_scroll(int p, int content_height, int client_height) {
  const int limit = content_height - client_height;
  // Leaving early also keeps std::clamp from getting an upper bound below 0, which is undefined.
  if (limit <= 0) return 0;
  return std::clamp(p, 0, limit);
}

std::vector<placed_section> place(const std::vector<section_geometry>& sections, int caption_height, int p) {
  // One entry per input section, in the same order, so an index fits both vectors; skipped
  // sections keep the defaults.
  std::vector<placed_section> out(sections.size());
  int y = -p;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const section_geometry& s = sections[i];
    if (!s.exists || s.state == closed) continue;
    out[i].shown = true;
    out[i].caption_top = y;
    if (s.state == expanded) {
      out[i].window_shown = true;
      out[i].window_top = y + caption_height;
      y += caption_height + s.height;
    } else {
      y += caption_height;
    }
  }
  return out;
}

kwin::RECT close_button_rect(const kwin::RECT& r, int caption_height, const button_metrics& m) {
  kwin::RECT b;
  b.left = r.right - m.image_w - m.extra_x - 2 * m.margin;
  const int h = m.image_h + m.extra_y + 2 * m.margin_vert;
  // The 3 pixels cut from the height below are added before halving, which centres the button:
  // default metrics give h = 17, so in a caption of 20 it spans 3 to 17.
  b.top = r.top + (caption_height - h + 3) / 2;
  b.right = r.right - 2;
  b.bottom = b.top + h - 3;
  return b;
}

namespace {
// Right and bottom edges are outside, so a point on the border of two stacked captions belongs to
// the lower one.
bool contains(const kwin::RECT& r, kwin::POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
}  // namespace

hit_result hit_test(const std::vector<section_geometry>& sections, int caption_height, int p, int client_width,
                    kwin::POINT pt, const button_metrics& m) {
  const std::vector<placed_section> placed = place(sections, caption_height, p);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (!placed[i].shown) continue;
    const kwin::RECT caption{0, placed[i].caption_top, client_width, placed[i].caption_top + caption_height};
    if (!contains(caption, pt)) continue;
    hit_result hit;
    hit.section = static_cast<int>(i);
    hit.code = sections[i].closable && contains(close_button_rect(caption, caption_height, m), pt) ? hit_close
                                                                                                    : hit_caption;
    return hit;
  }
  return {};
}

int scroll_by_code(int p, unsigned code, int track, int page) {
  switch (code) {
    case 0: return p - 10;               // SB_LINEUP
    case 1: return p + 10;               // SB_LINEDOWN
    case 2: return p - page * 5 / 10;    // SB_PAGEUP
    // Half a page; multiplying first keeps precision, so a page of 25 moves 12.
    case 3: return p + page * 5 / 10;    // SB_PAGEDOWN
    case 5: return track;                // SB_THUMBTRACK
    default: return p;
  }
}

int scroll_by_wheel(int p, int delta) {
  if (delta == 0) return p;
  return delta > 0 ? p - 10 : p + 10;
}

int ensure_visible(int p, int top, int bottom, int client_height) {
  // top and bottom are in view coordinates (already offset by -p).
  if (top < 0) return p + top;
  if (bottom > client_height) {
    // A control taller than the view is aligned by its top, since aligning the bottom would push
    // its start out of sight.
    if (bottom - top > client_height) return p + top;
    return p + (bottom - client_height);
  }
  return p;
}

}  // namespace Kelo::tool_pane
