/*
 * Turns mouse events, scroll codes and typed numbers into decisions and leaves the caller to act
 * on them. The zoom band lives from left_down through mouse_move to left_up, which ends the drag
 * and hands back the rectangle. The scroll functions keep no state: scroll_info measures an axis
 * in pitch units, the position functions work in those units, and origin_at turns a position back
 * into an axis value. For the range dialog, for_axis fills the fields, read parses them and
 * apply_axis_range sets the axis.
 */
#include "ui/graph/graph_ctrl_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/graph/graph_scale.h"

namespace Kelo {

using kwin::POINT;
using kwin::RECT;

// The inner max keeps the upper bound from falling below the lower one, which std::clamp does not
// allow; a plot with right < left collapses to its left edge.
POINT graph_ctrl_logic::clamp_into(POINT p, const RECT& plot) {
  return {std::clamp(p.x, plot.left, std::max(plot.left, plot.right)),
          std::clamp(p.y, plot.top, std::max(plot.top, plot.bottom))};
}

RECT graph_ctrl_logic::normalized(const RECT& b) {
  return {std::min(b.left, b.right), std::min(b.top, b.bottom), std::max(b.left, b.right), std::max(b.top, b.bottom)};
}

graph_press graph_ctrl_logic::left_down(POINT p, bool ctrl_held, const RECT& plot) {
  if (m_mode == mode_normal) return m_select && !ctrl_held ? graph_press::select_click : graph_press::click;
  // A second press during a drag falls through to none, so the band keeps its first anchor.
  if (m_mode == mode_zoom && !m_dragging) {
    const POINT c = clamp_into(p, plot);
    m_band = {c.x, c.y, c.x, c.y};
    m_dragging = true;
    return graph_press::band_started;
  }
  return graph_press::none;
}

bool graph_ctrl_logic::mouse_move(POINT p, const RECT& plot) {
  if (m_mode != mode_zoom || !m_dragging) return false;
  const POINT c = clamp_into(p, plot);
  // Only right and bottom follow the mouse, so the band can be inverted until left_up normalises
  // it.
  m_band.right = c.x;
  m_band.bottom = c.y;
  return true;
}

std::optional<RECT> graph_ctrl_logic::left_up() {
  if (m_mode != mode_zoom || !m_dragging) return std::nullopt;
  m_dragging = false;
  // A press and release at one spot still yields a band, of zero width and height.
  m_band = normalized(m_band);
  return m_band;
}

bool graph_ctrl_logic::zoom_cursor_at(POINT p, const RECT& plot) const {
  return m_mode == mode_zoom && p.x >= plot.left && p.x < plot.right && p.y >= plot.top && p.y < plot.bottom;
}

graph_scroll_info graph_ctrl_logic::scroll_info(const gobject_axis_impl& a) {
  graph_scroll_info info;
  // Written as a negation so that a NaN pitch is refused along with zero, before the divisions.
  if (!(a.m_pitch > 0)) return info;
  // With a scroll range of 0 to 100, pitch 10, range 35 and origin 20, max is 9, page 3 and pos 2.
  info.max = static_cast<int>(std::ceil((a.m_scroll_max - a.m_scroll_min) / a.m_pitch)) - 1;
  info.page = static_cast<int>(a.m_range / a.m_pitch);
  if (info.page < 2) info.page = 1;
  info.pos = static_cast<int>((a.m_origin - a.m_scroll_min) / a.m_pitch + 0.5);
  return info;
}

double graph_ctrl_logic::origin_at(const gobject_axis_impl& a, int position) {
  return position * a.m_pitch + a.m_scroll_min;
}

int graph_ctrl_logic::hscroll_position(graph_hscroll code, const graph_scroll_info& info, int track) {
  // Page moves go by half a page, 5 units for a page of 10, and by 1 for pages under 4.
  const int half = info.page >= 4 ? info.page / 2 : 1;
  switch (code) {
    case graph_hscroll::line_left: return info.pos - 1;
    case graph_hscroll::line_right: return info.pos + 1;
    case graph_hscroll::page_left: return info.pos - half;
    case graph_hscroll::page_right: return info.pos + half;
    case graph_hscroll::thumb_position:
    case graph_hscroll::thumb_track: return track;
    case graph_hscroll::other: break;
  }
  return info.pos;
}

// With min 0, max 9 and page 3 the last start is 7, showing 7, 8 and 9; a page longer than the
// whole range gives min.
int graph_ctrl_logic::clamp_position(int position, const graph_scroll_info& info) {
  // A scroll bar stops where the last page starts.
  const int last = std::max(info.min, info.max - std::max(info.page, 1) + 1);
  return std::clamp(position, info.min, last);
}

int graph_ctrl_logic::ensure_visible_move(const gobject_axis_impl& a, double x, const graph_scroll_info& info) {
  if (!(a.m_pitch > 0)) return 0;
  const double units = std::trunc((x - a.m_scroll_min) / a.m_pitch);
  if (!std::isfinite(units)) return 0;
  // Limited before the cast, because converting a double outside int's range is undefined.
  const int u = static_cast<int>(std::clamp(units, -1e9, 1e9));
  if (info.pos < u) return u - info.page + 1 - info.pos;
  if (u < info.pos) return u - info.pos;
  return 0;
}

gobject_axis_impl* range_popup_axis(const std::list<gobject_axis>& xs, const std::list<gobject_axis>& ys, POINT p) {
  gobject_axis_impl* hit = nullptr;
  for (const auto* list : {&xs, &ys}) {
    for (const gobject_axis& a : *list) {
      gobject_axis_impl* impl = a.impl();
      if (impl && impl->m_visible && impl->hit_test(p)) {
        hit = impl;
        break;
      }
    }
    // The first visible axis hit ends the search, so a locked x axis gives null even if a y axis
    // also holds the point.
    if (hit) break;
  }
  return hit && hit->m_edit_range ? hit : nullptr;
}

bool axis_range_resettable(const gobject_axis_impl& a) {
  return a.m_origin != a.m_default_origin || a.m_range != a.m_default_range || a.m_pitch != a.m_default_pitch;
}

void reset_axis_range(gobject_axis& axis) {
  double range = 0, pitch = 0;
  axis.get_default_range(range, pitch);
  axis.set_range(range, pitch);
  axis.set_origin(axis.get_default_origin());
}

namespace {

CKeloString fixed_text(double value, int precision) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(precision, 0, 20), value);
  CKeloString s;
  for (const char* c = buf; *c; ++c) s += static_cast<char16_t>(*c);
  return s;
}

}  // namespace

std::optional<CAxisRangeInfo> CAxisRangeInfo::for_axis(const gobject_axis_impl& a, const CKeloString& low_label,
                                                       const CKeloString& high_label, const CKeloString& caption) {
  double low = a.m_origin, high = a.m_origin + a.m_range;
  int input_precision = a.m_guide_precision;
  const bool log = a.m_log_scale;
  if (log) {
    low = std::pow(10.0, low);
    high = std::pow(10.0, high);
    input_precision = std::max(a.m_guide_precision, static_cast<int>(-std::floor(a.m_default_origin))) + 1;
  }
  if (!(high > low)) return std::nullopt;
  CAxisRangeInfo info;
  info.m_log = log;
  info.m_caption = caption;
  const double values[2] = {low, high};
  for (unsigned i = 0; i < 2; ++i) {
    Item& item = info.m_items[i];
    // Small values on a log scale get enough decimals to show a digit: 0.05 has a log10 of about
    // -1.3, floor -2, hence at least two.
    const int shown = log ? std::max(a.m_guide_precision, static_cast<int>(-std::floor(std::log10(values[i]))))
                          : a.m_guide_precision;
    item.initial = fixed_text(values[i], shown);
    item.precision = input_precision;
    item.isInteger = false;
    item.isSigned = !log;
    item.maxLength = 20;
    item.label = i == 0 ? low_label : high_label;
    item.unit = CKeloString(a.m_unit.c_str());
  }
  return info;
}

bool CAxisRangeInfo::read(const CKeloString* values, double& low, double& high) const {
  double v[2];
  for (int i = 0; i < 2; ++i) {
    if (!parse_number(values[i].GetString(), v[i]) || !std::isfinite(v[i])) return false;
    if (m_log) {
      if (!(v[i] > 0)) return false;
      v[i] = std::log10(v[i]);
    }
  }
  // Written only once both texts have passed, so a failed read leaves the caller's values alone.
  low = v[0];
  high = v[1];
  return true;
}

bool CAxisRangeInfo::OnValidate(const CKeloString* values, unsigned count, bool final) const {
  // The count is checked first because read takes two entries from the array.
  if (count < 2 || !CInputInfoAdapter::OnValidate(values, count, final)) return false;
  double low = 0, high = 0;
  return read(values, low, high) && high > low;
}

bool apply_axis_range(gobject_axis& axis, double low, double high) {
  graph_range r;
  // On failure the axis has not been touched yet.
  if (!normalize_scale(r, low, high, 8, axis.is_log_scale())) return false;
  axis.set_range(r.max - r.min, r.pitch);
  axis.set_origin(r.min);
  return true;
}

}  // namespace Kelo
