#pragma once
// Kelo::CKeloEditRectangleController: resizes a rectangle on the 3-D view
// by dragging its edges and corners. The rectangle is two opposite corners
// in one of three planes: latitude/longitude themselves, a UTM zone, or an
// azimuthal equidistant plane centred on the rectangle (moved with it).
// The caller's Info carries the result: the four corners in `outline`.
#include <cstdint>

#include "draw/gls_drawables.h"
#include "draw/gls_markers.h"
#include "kernel/geo/latlon.h"
#include "kernel/geo/latlon_line.h"
#include "kernel/xml/xml_value_forms.h"
#include "ui/map/auto_scroll_hook.h"

namespace Kelo {

class KELOVIEW_API CKeloEditRectangleController : public CKeloController {
 public:
  enum : int { LatLon = 1, Utm = 2 };  // Info::flags; neither: azimuthal

  struct KELOVIEW_API Info {
    CKeloModule* module;
    int flags;
    latlon_line_t outline;
    unsigned zone;
    rect_2<double> rect{{0, 0}, {0, 0}};  // x0, y0, x1, y1 in the plane
    intrusive_ptr<gls_polyline> polyline;
    intrusive_ptr<gls_points> handles;
    latlon center{0, 0};

    Info(CKeloModule& module, int flags, const latlon_line_t& outline, const shape_line_style& style, int pane_mask,
         unsigned zone);
    Info(const Info&) = default;
  };

  struct HitTestInfo {
    enum : int { West = 1, South = 2, East = 4, North = 8 };
    int edges = 0;
  };

  explicit CKeloEditRectangleController(Info& info);
  ~CKeloEditRectangleController() override;

  const HitTestInfo& grab() const { return m_grab; }

  virtual void UpdateGuidance();
  virtual bool NormalizePoint(latlon& position);
  virtual bool FixupRect(rect_2<double>& rect);

 protected:
  bool OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  bool OnLButtonDown(std::uint32_t flags, point2i point) override;
  bool OnLButtonUp(std::uint32_t flags, point2i point) override;
  bool OnMouseMove(std::uint32_t flags, point2i point) override;
  bool OnCancelMode() override;
  bool OnSetCursor(view_window* window, std::uint32_t hit, std::uint32_t message) override;
  void OnUpdateEffect(point2i cursor) override;
  void OnStart() override;

  void InitRect();
  bool HitTest(const point2i& point, HitTestInfo& hit);
  bool UpdateRectangle(latlon position);
  void UpdateShape();
  void BeginDrag();
  void EndDrag();

 private:
  void UpdateHitTestInfo(const point_2<double>& point, const point_2<double>& tolerance, HitTestInfo& hit) const;
  void update_edges(rect_2<double>& rect, const point_2<double>& point, double minimum) const;
  bool to_position(const point2i& point, latlonalt& position) const;
  bool is_latlon() const { return (m_info->flags & LatLon) != 0; }
  bool is_utm() const { return !is_latlon() && (m_info->flags & Utm) != 0; }

  Info* m_info;
  CKeloAutoScrollHook m_hook;
  HitTestInfo m_grab;
};

}  // namespace Kelo
