#pragma once
// The geometry of a tool pane without windows: measuring the stacked
// sections, clamping the scroll position, the sections' places, the close
// button's rectangle in a caption and hit tests.
#include <vector>

#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"

namespace Kelo {

namespace tool_pane {

// Section states: closed (not shown), expanded (caption and dialog) or
// minimised (caption only).
enum state : int { closed = 0, expanded = 1, minimized = 2 };

struct section_geometry {
  bool exists = true;  // a section without a window takes no room
  int state = closed;
  int width = 0;          // current window width
  int height = 0;         // current window height
  int initial_width = 0;  // width right after creation
  bool closable = true;
};

// The caption button's metrics: extra border, margins and glyph size.
struct button_metrics {
  int extra_x = 0, extra_y = 0;
  int margin = 3, margin_vert = 4;
  int image_w = 9, image_h = 9;
};

enum hit_code : int { hit_nothing = 0, hit_caption = 1, hit_close = 2 };

struct hit_result {
  int section = -1;
  int code = hit_nothing;
};

// Content size: the widest initial width of the expanded sections, and the
// sum of caption plus window heights (expanded) or captions (minimised).
KELOVIEW_API kwin::SIZE measure(const std::vector<section_geometry>& sections, int caption_height);
// p clamped to 0..(content height - client height), 0 when that is not positive.
KELOVIEW_API int clamp_scroll(int p, int content_height, int client_height);
// The caption's top of each section at scroll position p (-1 ... for closed
// or windowless sections, which are not placed).
struct placed_section {
  bool shown = false;       // has a caption
  int caption_top = 0;      // view coordinates
  bool window_shown = false;
  int window_top = 0;
};
KELOVIEW_API std::vector<placed_section> place(const std::vector<section_geometry>& sections, int caption_height,
                                               int p);
// The close button inside a caption rectangle.
KELOVIEW_API kwin::RECT close_button_rect(const kwin::RECT& caption, int caption_height, const button_metrics& m);
KELOVIEW_API hit_result hit_test(const std::vector<section_geometry>& sections, int caption_height, int p,
                                 int client_width, kwin::POINT pt, const button_metrics& m);
// The scroll position after a scroll-bar code (SB_LINEUP ... SB_THUMBTRACK).
KELOVIEW_API int scroll_by_code(int p, unsigned code, int track, int page);
// The scroll position after a wheel delta: 10 pixels up for a positive
// delta, down otherwise; unchanged for 0.
KELOVIEW_API int scroll_by_wheel(int p, int delta);
// Where to scroll so a control (top and bottom in view coordinates) is in
// view; p unchanged when it already is.
KELOVIEW_API int ensure_visible(int p, int top, int bottom, int client_height);

}  // namespace tool_pane

}  // namespace Kelo
