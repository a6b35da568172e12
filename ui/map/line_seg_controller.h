#pragma once
// Kelo::CKeloLineSegController: places one straight segment on the 3-D
// view, its start and then its end, each with its own marker and guidance;
// once both are placed either end can be dragged until Enter confirms. A
// validator of the caller may refuse the segment, which keeps the tool
// running. The caller's Info holds the result.
#include <cstdint>

#include "draw/gls_drawables.h"
#include "draw/gls_markers.h"
#include "kernel/geo/latlon.h"
#include "kernel/xml/xml_value_forms.h"
#include "ui/map/auto_scroll_hook.h"

namespace Kelo {

class KELOVIEW_API CKeloLineSegController : public CKeloController {
 public:
  // The marker type that stands for "no marker" for an end.
  static constexpr std::int32_t no_marker = 11;

  struct PointInfo {
    CKeloString caption;  // guidance while this end is being placed
    color_4<float> color;
    color_4<float> back_color;
    std::int32_t marker_type;
    std::int32_t marker_size;
  };

  class IValidator {
   public:
    virtual ~IValidator() = default;
    virtual bool IsValid(const latlon& start, const latlon& end) = 0;
  };

  struct KELOVIEW_API Info {
    CKeloModule* module;
    latlon points[2]{{0, 0}, {0, 0}};
    int count = 0;
    intrusive_ptr<gls_polyline> polyline;
    intrusive_ptr<gls_point> markers[2];  // null for an end without a marker
    CKeloString captions[2];
    IValidator* validator;

    Info(CKeloModule& module, const shape_line_style& style, const PointInfo& start, const PointInfo& end,
         IValidator* validator, int pane_mask);
    Info(const Info&) = default;
    virtual ~Info();
    // Draws the placed part: the segment (the end follows the cursor while
    // only the start is placed) and the markers of the placed ends.
    virtual void UpdateLine(const intrusive_ptr<view3d>& view);

   private:
    void InitPointInfo(int index, const PointInfo& point, int pane_mask);
  };

  explicit CKeloLineSegController(Info& info);
  ~CKeloLineSegController() override;

  const Info& info() const { return m_info; }
  int grabbed() const { return m_grabbed; }
  int hover() const { return m_hover; }

  virtual bool can_terminate() const;

 protected:
  bool OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  bool OnLButtonDown(std::uint32_t keys, point2i point) override;
  bool OnLButtonUp(std::uint32_t keys, point2i point) override;
  bool OnRButtonDown(std::uint32_t keys, point2i point) override;
  bool OnMouseMove(std::uint32_t keys, point2i point) override;
  bool OnCancelMode() override;
  bool OnSetCursor(view_window* window, std::uint32_t hit, std::uint32_t message) override;
  void OnUpdateEffect(point2i cursor) override;

  // The placed end whose box of twice the 8-pixel span holds the position
  // (the start first), -1 for none.
  int HitTest(const latlonalt& position) const;

 private:
  bool to_position(const point2i& point, latlonalt& position) const;
  void Add(const point2i& point);
  void Move(const point2i& point);
  void Remove(const point2i& point);
  void Term();
  void UpdateGuidance();
  void redraw();
  void end_drag();

  Info& m_info;
  CKeloAutoScrollHook m_hook;
  int m_grabbed = -1;
  int m_hover = -1;
};

}  // namespace Kelo
