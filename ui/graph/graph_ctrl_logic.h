#pragma once
// The behaviour of the graph window without the window: mouse modes and the
// zoom band, the horizontal scroll bar over the scroll axis, and the values
// of the axis range popup. The window feeds it events and carries out what
// it answers.
#include <optional>

#include "kernel/foundation/kelo_string.h"
#include "platform/ui/win_types.h"
#include "ui/graph/graph_objects.h"
#include "ui/property/numeric_input_dialog.h"
#include "ui/keloview_export.h"

namespace Kelo {

struct graph_scroll_info {
  int min = 0, max = 0, page = 1, pos = 0;
};

enum class graph_hscroll { line_left, line_right, page_left, page_right, thumb_position, thumb_track, other };

// What a left button press asks of the window.
enum class graph_press { none, select_click, click, band_started };

class KELOVIEW_API graph_ctrl_logic {
 public:
  enum cursor_mode { mode_normal = 0, mode_zoom = 1 };

  int cursor_mode() const { return m_mode; }
  void set_cursor_mode(int mode) { m_mode = mode; }
  bool dragging() const { return m_dragging; }
  void enable_select_graph(bool enable) { m_select = enable; }
  bool is_graph_selectable() const { return m_select; }
  // The band as the user drags it (start point, current point).
  const kwin::RECT& band() const { return m_band; }

  graph_press left_down(kwin::POINT point, bool ctrl_held, const kwin::RECT& plot);
  // True when the window must repaint (the band moved).
  bool mouse_move(kwin::POINT point, const kwin::RECT& plot);
  // The normalised band when a zoom drag ends here.
  std::optional<kwin::RECT> left_up();
  // Whether a right button release opens the axis range popup.
  bool right_up_opens_popup() const { return m_mode == mode_normal; }
  // Whether the zoom cursor shows at the point.
  bool zoom_cursor_at(kwin::POINT point, const kwin::RECT& plot) const;

  static kwin::POINT clamp_into(kwin::POINT point, const kwin::RECT& plot);
  static kwin::RECT normalized(const kwin::RECT& band);

  // --- scroll bar over the scroll axis ------------------------------------
  static graph_scroll_info scroll_info(const gobject_axis_impl& axis);
  static double origin_at(const gobject_axis_impl& axis, int position);
  // The position a scroll bar code moves to (not yet clamped to the range).
  static int hscroll_position(graph_hscroll code, const graph_scroll_info& info, int track_position);
  // The move that brings x into view (0: none).
  static int ensure_visible_move(const gobject_axis_impl& axis, double x, const graph_scroll_info& info);
  static int clamp_position(int position, const graph_scroll_info& info);

 private:
  int m_mode = mode_normal;
  kwin::RECT m_band;
  bool m_dragging = false;
  bool m_select = true;
};

// --- axis range popup -------------------------------------------------------

// The first visible x axis whose area holds the point, else such a y axis;
// null without one or when its range may not be edited.
KELOVIEW_API gobject_axis_impl* range_popup_axis(const std::list<gobject_axis>& x_axes,
                                                 const std::list<gobject_axis>& y_axes, kwin::POINT point);
KELOVIEW_API bool axis_range_resettable(const gobject_axis_impl& axis);
KELOVIEW_API void reset_axis_range(gobject_axis& axis);

// The two numbers of the range dialog: the low and the high end, in
// values (powers of ten on a log-scale axis).
class KELOVIEW_API CAxisRangeInfo : public CKeloNumericInputDialog::CInputInfoAdapter {
 public:
  // False (nothing to ask) when the axis's range is empty.
  static std::optional<CAxisRangeInfo> for_axis(const gobject_axis_impl& axis, const CKeloString& low_label,
                                                const CKeloString& high_label, const CKeloString& caption);
  using CInputInfoAdapter::OnValidate;
  bool OnValidate(const CKeloString* values, unsigned count, bool final) const override;
  // The two texts as axis values (logarithms on a log-scale axis).
  bool read(const CKeloString* values, double& low, double& high) const;

  bool m_log = false;

 private:
  CAxisRangeInfo() : CInputInfoAdapter(2) {}
};

// Sets origin, range and pitch from a low and high axis value through the
// round-scale rule; false when they give no range.
KELOVIEW_API bool apply_axis_range(gobject_axis& axis, double low, double high);

}  // namespace Kelo
