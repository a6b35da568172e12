#pragma once
// Kelo::CKeloPartsEditController: moves, turns and raises a placed 3-D model
// on the terrain with three grips: its footprint (move), a rotation handle
// and a height handle. The model stays where the last drag put it when the
// tool ends, also on a cancel: the caller restores it then if it wants.
#include <cstdint>

#include "draw/gls_drawables.h"
#include "draw/gls_markers.h"
#include "draw/gls_parts.h"
#include "kernel/geo/latlon.h"
#include "kernel/geo/latlon_line.h"
#include "ui/map/auto_scroll_hook.h"

namespace Kelo {

class KELOVIEW_API CKeloPartsEditController : public CKeloController {
 public:
  struct KELOVIEW_API Info {
    CKeloModule* module;
    intrusive_ptr<gls_points> footprint_markers;
    intrusive_ptr<gls_point> rotate_grip;
    intrusive_ptr<gls_point> height_grip;
    intrusive_ptr<gls_polyline> outline;
    color_4<float> line_color;
    color_4<float> marker_color;
    color_4<float> marker_back_color;
    latlonalt place{0, 0, 0};  // the model's position, its raise taken off
    degree_2<double> heading{0};
    gls_parts* parts;  // not owned
    point_3<double> bounds[8];  // bounding box corners, geocentric; 0-3 the bottom
    latlonalt bounds_alt[8];
    latlon_line_t footprint;
    latlon rotate_position{0, 0};
    latlon height_position{0, 0};
    double height_offset = 0;  // the raise, in units of radius / 50
    double radius = 0;         // the footprint's size in radians

    Info(CKeloModule& module, gls_parts& parts, const color_4<float>& line_color, const color_4<float>& marker_color,
         const color_4<float>& marker_back_color);
    Info(const Info&) = default;
    // Takes the markers, the outline and both grips away; no raise.
    void clear();
  };

  struct hittest_info {
    enum : int { none = 0, move = 1, rotate = 2, height = 3 };
    int type = none;
    latlonalt position{0, 0, 0};  // under the cursor
    latlonalt offset{0, 0, 0};    // place minus position, for a move
  };

  explicit CKeloPartsEditController(Info& info);
  CKeloPartsEditController(const CKeloPartsEditController&) = default;

  const hittest_info& hover() const { return m_hover; }
  const hittest_info& grab() const { return m_grab; }

  // The eight corners of the placed model's box on the view's sphere.
  static bool placed_corners(const gls_parts& parts, point_3<double> (&corners)[8]);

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

  void update_shape();
  bool hittest(const latlonalt& position, hittest_info& out) const;

 private:
  bool to_position(const point2i& point, latlonalt& position) const;
  void read_bounds();

  Info& m_info;
  CKeloAutoScrollHook m_hook;
  latlon_range m_range;
  hittest_info m_hover;
  hittest_info m_grab;
};

}  // namespace Kelo
