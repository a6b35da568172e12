#pragma once
// What every paint, print and coordinate query hands the graph objects: the
// target, its size, the margins and resolution, the plot rectangle, the
// cursors at which the next axes are drawn and the sink that receives the
// pixels of a polyline.
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"

namespace Kelo {

// Receives the pixels of a polyline.
class KELOVIEW_API graph_point_sink {
 public:
  virtual ~graph_point_sink();
  virtual void move_to(int x, int y) = 0;
  virtual void line_to(int x, int y) = 0;
};

// Forwards to the canvas's MoveTo and LineTo.
class KELOVIEW_API draw_funcs : public graph_point_sink {
 public:
  explicit draw_funcs(kwin::canvas* dc) : m_dc(dc) {}
  void move_to(int x, int y) override { m_dc->MoveTo(x, y); }
  void line_to(int x, int y) override { m_dc->LineTo(x, y); }

 private:
  kwin::canvas* m_dc;
};

// Appends every point it is given.
class KELOVIEW_API collect_points_func : public graph_point_sink {
 public:
  explicit collect_points_func(std::vector<kwin::POINT>& out) : m_out(out) {}
  void move_to(int x, int y) override { m_out.push_back({x, y}); }
  void line_to(int x, int y) override { m_out.push_back({x, y}); }

 private:
  std::vector<kwin::POINT>& m_out;
};

struct graph_draw_context {
  kwin::canvas* dc = nullptr;
  kwin::SIZE size;
  int margin_left = 0, margin_top = 0, margin_right = 0, margin_bottom = 0;
  int dpi = 96;
  bool printing = false;
  kwin::RECT plot;
  int y_cursor = 0, x_cursor = 0;
  graph_point_sink* sink = nullptr;
};

// Value-to-pixel results are rounded away from zero (clamped to the range
// a canvas can take; a NaN goes far off the surface).
KELOVIEW_API int graph_round_pixel(double v);

}  // namespace Kelo
