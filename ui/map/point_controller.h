#pragma once
// Picking locations on the terrain: one location, optionally dragged and
// optionally starting from an initial one (CKeloPointController), or a
// series with a minimum and maximum count (CKeloPointsController). Each
// holds an auto-scroll hook for drags near the view's edge.
#include <cstddef>
#include <vector>

#include "draw/gls_drawables.h"
#include "draw/gls_markers.h"
#include "kernel/geo/latlon.h"
#include "ui/map/auto_scroll_hook.h"

namespace Kelo {

class KELOVIEW_API CKeloPointController : public CKeloController {
 public:
  struct KELOVIEW_API Info {
    CKeloModule* module;
    point2i point{0, 0};
    latlon location{0, 0};
    latlonalt location_alt{0, 0, 0};
    intrusive_ptr<gls_point> marker;
    bool finish_on_click;
    bool drag;
    bool has_initial;
    bool initial_acceptable;

    Info(CKeloModule& module, const shape_marker_style& style, bool finish_on_click, bool drag,
         const latlon* initial = nullptr, bool initial_acceptable = false);
    void clear();
  };

  explicit CKeloPointController(Info& info);
  // Backspace (8) or Esc (27) when one of them cancelled, else 0.
  unsigned GetTermKey() const { return m_term_key; }

 protected:
  bool OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  bool OnKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  bool OnLButtonDown(std::uint32_t keys, point2i point) override;
  bool OnLButtonUp(std::uint32_t keys, point2i point) override;
  bool OnLButtonDblClk(std::uint32_t keys, point2i point) override;
  bool OnRButtonDown(std::uint32_t keys, point2i point) override;
  bool OnMouseMove(std::uint32_t keys, point2i point) override;
  bool OnSetCursor(view_window* window, std::uint32_t hit, std::uint32_t message) override;
  void OnUpdateEffect(point2i cursor) override;
  void OnPostStart() override;
  virtual void update_guidance();
  virtual bool is_valid_location(const latlon& location) const;

 private:
  bool pick(const point2i& point, latlonalt& position) const;
  void drag_to(const point2i& point);
  void finish();

  bool m_picked = false;
  Info& m_info;
  CKeloAutoScrollHook m_hook;
  unsigned m_term_key = 0;
};

class KELOVIEW_API CKeloPointsController : public CKeloController {
 public:
  struct KELOVIEW_API Info {
    CKeloModule* module;
    std::vector<latlon> points;
    intrusive_ptr<gls_points> markers;
    size_t min_count;
    size_t max_count;  // 0: no limit

    Info(CKeloModule& module, const shape_marker_style& style, size_t min_count, size_t max_count);
    void clear();
    void update_shape(const glview_ptr& view);
  };

  explicit CKeloPointsController(Info& info);

 protected:
  bool OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  bool OnLButtonDown(std::uint32_t keys, point2i point) override;
  bool OnLButtonDblClk(std::uint32_t keys, point2i point) override;
  bool OnRButtonDown(std::uint32_t keys, point2i point) override;
  bool OnSetCursor(view_window* window, std::uint32_t hit, std::uint32_t message) override;
  virtual bool is_valid_location(const latlon& location) const;
  // False for a repeat of the last point or beyond max_count.
  virtual bool add_location(const latlon& location);

 private:
  void update_guidance();
  void finish();
  void take_back();

  Info& m_info;
  CKeloAutoScrollHook m_hook;
};

}  // namespace Kelo
