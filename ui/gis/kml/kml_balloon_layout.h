#pragma once
// The geometry of a balloon window, apart from any window: its size from
// the page's measured size, its place beside the anchor inside the work
// area, the side and points of its pointer, and what each part of its frame
// does under the mouse.
#include <array>

#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"

namespace Kelo::balloon {

inline constexpr int header_height = 25;  // the caption strip with the close box
inline constexpr int side_margin = 8;     // page inside the frame: (8, 25), width - 16, height - 33
inline constexpr int frame_width = 16;
inline constexpr int frame_height = 33;

// Window size for a page of natural width and height.
KELOVIEW_API kwin::SIZE window_size(int natural_width, int page_height);

// The window rectangle: above, right of, left of or below the anchor, else
// centred on it, then cut to the work area.
KELOVIEW_API kwin::RECT place(kwin::POINT anchor, kwin::SIZE size, const kwin::RECT& work);

enum side : int { side_none = 0, side_right = 1, side_below = 2, side_left = 4, side_above = 8 };

// The side of the window nearest the anchor that lies at least `margin`
// beyond it; none when the anchor is not outside by that much.
KELOVIEW_API int choose_foot_side(const kwin::RECT& window, kwin::POINT anchor, int margin);

// The pointer's base points and tip; false when no pointer is shown (the
// anchor inside the window grown by 10 pixels, or no side found).
KELOVIEW_API bool foot_points(const kwin::RECT& window, kwin::POINT anchor, std::array<kwin::POINT, 3>& points);

// What the frame does at a screen point: the window-manager hit codes
// (HTCLIENT 1, HTCAPTION 2, HTLEFT 10 ... HTBOTTOMRIGHT 17).
enum hit : int {
  hit_client = 1,
  hit_caption = 2,
  hit_left = 10,
  hit_right = 11,
  hit_top = 12,
  hit_top_left = 13,
  hit_top_right = 14,
  hit_bottom = 15,
  hit_bottom_left = 16,
  hit_bottom_right = 17,
};
KELOVIEW_API int hit_test(const kwin::RECT& window, kwin::POINT at);

// The close box in client coordinates of a window of the width.
KELOVIEW_API kwin::RECT close_box(int client_width);

}  // namespace Kelo::balloon
