#pragma once
// Kelo::CKeloEditPolyLineController: edits the vertices of a line or
// polygon on the 3-D view (drag a vertex to move it, click an edge to
// insert one, Ctrl+click to remove one, Ctrl+Z and Ctrl+Y to undo and
// redo), or lets the user pick one point on it. It works on the vertices
// through an adapter (DataInfo, edit_polyline_data.h) and never owns them.
#include <cstdint>

#include "draw/gls_drawables.h"
#include "draw/gls_markers.h"
#include "kernel/geo/latlon.h"
#include "kernel/geo/latlon_line.h"
#include "kernel/xml/xml_value_forms.h"
#include "ui/map/auto_scroll_hook.h"

namespace Kelo {

class KELOVIEW_API CKeloEditPolyLineController : public CKeloController {
 public:
  enum EditMode : std::int32_t {
    EditVertices = 0,
    PickPoint = 1,
    MoveVertices = 2,  // turned into EditVertices without insertion and removal
  };

  struct HitTestInfo {
    enum : std::int32_t { HitNone = 0, HitVertex = 1, HitSegment = 2 };
    static constexpr std::uint64_t npos = ~std::uint64_t(0);
    std::int32_t type = HitNone;
    std::uint64_t index = npos;  // vertex, or first vertex of the edge
    latlon position{0, 0};
  };

  // The vertex adapters (edit_polyline_data.h).
  class DataInfo;
  class LatLonDataInfo;
  class LatLonAltDataInfo;
  class GlsLatLonAltDataInfo;
  class IUndoable;
  class UndoableLatLonDataInfo;
  class UndoableLatLonAltDataInfo;
  class UndoableGlsLatLonAltDataInfo;

  // The description: mode, adapter, drawables and options. The caller owns
  // it and keeps it alive while the controller runs.
  class KELOVIEW_API Info {
   public:
    CKeloModule* module;
    EditMode mode;
    DataInfo* data;
    bool closed;
    intrusive_ptr<gls_points> markers;
    intrusive_ptr<gls_polyline> polyline;
    intrusive_ptr<gls_point> pick_marker;
    latlon picked_position{0, 0};
    bool picked = false;
    bool insert_enabled = true;
    bool delete_enabled = true;

    Info(CKeloModule& module, EditMode mode, DataInfo& data, const shape_line_style& line_style,
         const color_4<float>& color1, const color_4<float>& color2, bool closed, double floating_ratio);
    Info(const Info&) = default;
    virtual ~Info();

    // Asked before Esc, Backspace (pick mode) or the key hook cancel.
    virtual bool CanTerminate() const;
    // Asked first for every key; true: handled. Setting end finishes the
    // controller, cancelled when cancel is set too and CanTerminate agrees.
    virtual bool OnKeyDown(unsigned key, bool& end, bool& cancel);
  };

  explicit CKeloEditPolyLineController(Info& info);
  ~CKeloEditPolyLineController() override;

  bool OnUndo() override;
  bool OnRedo() override;
  bool CanUndo() const override;
  bool CanRedo() const override;

  virtual void UpdateShape(bool dragging);
  virtual void UpdateGuidance();
  virtual bool CanTerminate() const;
  // Commits a drag on release: one move, refused with a beep when the
  // adapter does not allow it.
  virtual void OnUpdatePoint(HitTestInfo& hit, unsigned flags, point2i& point);

  const HitTestInfo& current() const { return m_current; }
  const HitTestInfo& hover() const { return m_hover; }

 protected:
  bool OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  bool OnKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  bool OnLButtonDown(std::uint32_t flags, point2i point) override;
  bool OnLButtonUp(std::uint32_t flags, point2i point) override;
  bool OnLButtonDblClk(std::uint32_t flags, point2i point) override;
  bool OnRButtonDown(std::uint32_t flags, point2i point) override;
  bool OnMouseMove(std::uint32_t flags, point2i point) override;
  bool OnCancelMode() override;
  bool OnSetCursor(view_window* window, std::uint32_t hit, std::uint32_t message) override;
  void OnUpdateEffect(point2i cursor) override;

 public:
  // What lies at the position: a vertex (edit mode), an edge, or nothing.
  // Public for the hover measurements.
  bool HitTest(const latlonalt& position, HitTestInfo& hit) const;

 protected:
  // Accepts the edit; false in pick mode while nothing is picked.
  bool Term();

 private:
  bool to_position(const point2i& point, latlonalt& position) const;
  bool removable_count() const;
  void press_edge(const latlonalt& position);
  void end_drag();
  IUndoable* undoable() const;

  Info* m_info;
  HitTestInfo m_current;
  HitTestInfo m_hover;
  CKeloAutoScrollHook m_hook;
  latlon_range m_hit_range;
};

}  // namespace Kelo
