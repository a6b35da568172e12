#pragma once
// Kelo::CKeloSliderCtrl: a horizontal owner-drawn slider with any number of
// grippers on one track, each with its own range, step and side of the
// track; values map onto the track linearly or logarithmically. Every
// proposed move is offered to the parent first (-2002, the parent may
// rewrite it), every accepted one reported (-2001), and the end of a drag or
// key press too (-2003).
#include <cstdint>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/window.h"
#include "ui/keloview_export.h"

namespace Kelo {

struct NMKELOSLIDER {
  kwin::NMHDR hdr;
  std::uint32_t gripper = 0;
  std::int32_t position = 0;
  std::int32_t delta = 0;
};

// Track geometry from the client rectangle: no widget needed.
struct KELOVIEW_API slider_geometry {
  kwin::RECT client;
  int track_min = 0;
  int track_max = 100;
  bool log_scale = false;

  // The client inset by 5 on either side, 4 pixels high about the centre;
  // no room below a width of 4.
  kwin::RECT track() const;
  bool has_room() const { return track().width() >= 4; }
  int usable_width() const { return track().width() - 2; }
  // Where a value lies on the track, 0..1 (a value outside the track, or
  // one the logarithm cannot take, is held at an end).
  double fraction(int value) const;
  // direction 1: below the track, point up; 2: above, point down.
  kwin::RECT gripper_rect(int value, int direction) const;
  // The value under a client x while dragging, before the gripper's range.
  int value_at(int x, int gripper_min, int gripper_max) const;
};

class KELOVIEW_API CKeloSliderCtrl : public kwin::CWnd {
 public:
  enum direction : int { below = 1, above = 2 };
  enum : kwin::UINT { notify_changed = static_cast<kwin::UINT>(-2001), notify_proposed = static_cast<kwin::UINT>(-2002),
                      notify_ended = static_cast<kwin::UINT>(-2003) };
  struct gripper {
    int position, minimum, maximum, step, direction;
  };

  CKeloSliderCtrl();
  ~CKeloSliderCtrl() override;

  bool create(const kwin::RECT& rect, kwin::HWND parent, kwin::UINT id);
  void set_gripper_count(std::uint32_t n);
  std::uint32_t get_gripper_count() const { return static_cast<std::uint32_t>(m_grippers.size()); }
  bool set_all_range(int min, int max);
  void get_all_range(int& min, int& max) const {
    min = m_trackMin;
    max = m_trackMax;
  }
  bool set_range(std::uint32_t index, int min, int max, int step);
  bool get_range(std::uint32_t index, int& min, int& max, int* step) const;
  bool set_pos(std::uint32_t index, int value);
  bool get_pos(std::uint32_t index, int& value) const;
  bool set_direction(std::uint32_t index, int dir);
  int get_direction(std::uint32_t index) const;
  void set_log_scale(bool log);
  bool is_log_scale() const { return m_log; }
  void set_back_color(kwin::COLORREF colour) { m_backColor = colour; }

  // -2 without room, -1 off the grippers, else the gripper's index.
  int hit_test(const kwin::POINT& point) const;
  slider_geometry geometry() const;
  // Draws the client area as the window shows it.
  void paint_into(kwin::canvas& dc, bool focus, bool enabled) const;
  int tracking_gripper() const { return m_tracking; }
  int current_gripper() const { return m_current; }

  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  bool valid(std::uint32_t index) const { return index < m_grippers.size(); }
  int ask_parent(kwin::UINT code, int index, int position, int delta);
  void notify(kwin::UINT code, int index, int position);
  bool store_position(int index, int value, bool updateNow);
  void repaint();
  void on_lbutton_down(const kwin::POINT& p);
  void on_mouse_move(kwin::UINT flags, const kwin::POINT& p);
  void on_lbutton_up();
  void end_capture();
  void on_key(kwin::UINT vk, bool down);

  int m_trackMin = 0;
  int m_trackMax = 100;
  int m_tracking = -1;
  int m_current = -1;
  int m_lastX = -1;
  std::vector<gripper> m_grippers;
  bool m_log = false;
  kwin::HWND m_prevCapture;
  kwin::COLORREF m_backColor = 0xFFFFFFFF;
};

}  // namespace Kelo
