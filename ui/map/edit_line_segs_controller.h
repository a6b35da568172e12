#pragma once
// Kelo::CKeloEditLineSegsController: a set of separate straight segments on
// the 3-D view, worked on in one of three modes chosen by the Info's flags:
// - edit mode: a click chooses a segment, its ends are dragged, and every
//   drag is undoable (Ctrl+Z, Ctrl+Y, Ctrl+Shift+Z);
// - selection mode: clicks toggle segments in a selection of limited size;
// - pick mode: a click on a segment's end picks that end and ends the tool.
// The caller styles the segments, vetoes selections and gives tooltip texts
// through the Info's virtual operations. The undo history lives and dies
// with the controller; undo restores positions inside the caller's Info.
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "draw/gls_compound.h"
#include "draw/gls_drawables.h"
#include "draw/gls_markers.h"
#include "kernel/geo/latlon.h"
#include "kernel/xml/xml_value_forms.h"
#include "ui/controls/tooltip_ctrl.h"
#include "ui/controls/undo_manager.h"
#include "ui/map/auto_scroll_hook.h"

namespace Kelo {

class KELOVIEW_API CKeloEditLineSegsController : public CKeloController {
 public:
  enum : unsigned { SelectionMode = 1, PickMode = 2, ToolTips = 4 };
  static constexpr size_t none = static_cast<size_t>(-1);
  static constexpr std::uint64_t tooltip_timer = 1;

  struct KELOVIEW_API LineSeg {
    latlon start;
    latlon end;
    void* data;  // the caller's, not owned

    LineSeg(const latlon& s, const latlon& e, void* user) : start(s), end(e), data(user) {}
    // Plane distance in latitude and longitude from the segment.
    double Distance(const latlon& p) const;
    // Plane distance to the nearer end; end is 0 when the start is strictly
    // nearer, else 1.
    double DistanceEdge(const latlon& p, int& end) const;
  };

  struct Location {
    size_t index = none;
    size_t end = none;  // 0 start, 1 end, none the body
    void Clear() { index = end = none; }
    explicit operator bool() const { return index != none; }
  };
  struct HitTestInfo : Location {};

  struct KELOVIEW_API Info {
    CKeloModule* module;
    CKeloString guidance;
    CKeloString edit_guidance;
    unsigned flags;
    std::vector<LineSeg> segments;
    shape_line_style normal_style;
    shape_line_style hover_style;
    shape_line_style selected_style;
    shape_marker_style marker_style;
    size_t max_selection;
    int undo_limit;
    std::set<size_t> selection;
    Location picked;

    Info(CKeloModule& module, const CKeloString& guidance, const CKeloString& edit_guidance, unsigned flags,
         const std::vector<LineSeg>& segments, const shape_line_style& normal_style,
         const shape_line_style& hover_style, const shape_line_style& selected_style,
         const shape_marker_style& marker_style, size_t max_selection, int undo_limit);
    Info(const Info&) = default;
    Info(Info&&) = default;
    virtual ~Info();

    // After the segments were drawn again.
    virtual void UpdateShape();
    virtual bool IsSelectable(size_t index);
    // Whether Enter may finish a selection.
    virtual bool Validate();
    // Whether Esc or Backspace may cancel.
    virtual bool CanTerminate();
    virtual bool GetToolTipText(size_t index, CKeloString& text);
    virtual shape_line_style GetNormalLineStyle(size_t index);
  };

  explicit CKeloEditLineSegsController(Info& info);
  ~CKeloEditLineSegsController() override;

  // The segment nearest to the position within the tolerance: in pick mode
  // by its nearer end, otherwise by its body. The first wins a tie.
  static bool HitTestSegments(const std::vector<LineSeg>& segments, const latlon& position, double tolerance,
                              bool pick, HitTestInfo& out);

  bool HitTest(const latlonalt& position, HitTestInfo& out) const;
  bool StartEdit(size_t index);
  bool EndEdit();
  void Term();

  size_t hover() const { return m_hover; }
  const Location& editing() const { return m_editing; }
  bool dragging() const { return (m_state & dragging_bit) != 0; }
  const CKeloUndoManager& undo_manager() const { return m_undo; }
  // The drawing of the segments (index + 1 is each segment's identity).
  const gls_compound& compound() const { return *m_compound; }
  const gls_points& tracker() const { return *m_tracker; }
  const gls_polyline& hover_line() const { return *m_hover_line; }
  const gls_polyline& move_line() const { return *m_move_line; }
  // The tooltip last asked for, null while none shows.
  const CKeloToolTipCtrl::tooltip_info* shown_tooltip() const { return m_tip_shown ? &m_tip : nullptr; }

  shape_line_style GetLineStyle(size_t index) const;

 protected:
  bool OnTimer(std::uint64_t id) override;
  bool OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  bool OnLButtonDown(std::uint32_t keys, point2i point) override;
  bool OnLButtonUp(std::uint32_t keys, point2i point) override;
  bool OnMouseMove(std::uint32_t keys, point2i point) override;
  bool OnSetCursor(view_window* window, std::uint32_t hit, std::uint32_t message) override;
  bool OnUndo() override;
  bool OnRedo() override;
  bool CanUndo() const override;
  bool CanRedo() const override;

  void UpdateShape();
  void UpdateLineStyle(size_t index);
  void UpdateTrackerShape();
  void UpdateHoverShape();
  void UpdateHover(size_t index);
  void UpdateMove();
  void UpdateGuidance();
  void ClearSelected();

 private:
  static constexpr unsigned dragging_bit = 1, pressed_outside_bit = 2;

  bool selection_mode() const { return (m_info.flags & SelectionMode) != 0; }
  bool pick_mode() const { return (m_info.flags & PickMode) != 0; }
  bool tooltips() const { return (m_info.flags & ToolTips) != 0; }
  bool to_position(const point2i& point, latlonalt& position) const;
  latlon& end_point(const Location& at) const;
  void grab(const HitTestInfo& hit);
  void hide_tooltip();

  Info& m_info;
  CKeloAutoScrollHook m_hook;
  CKeloUndoManager m_undo;
  CKeloToolTipCtrl m_tooltip;
  size_t m_hover = none;
  Location m_editing;
  intrusive_ptr<gls_compound> m_compound;
  intrusive_ptr<gls_points> m_tracker;
  intrusive_ptr<gls_polyline> m_hover_line;
  intrusive_ptr<gls_polyline> m_move_line;
  latlon m_drag_origin{0, 0};
  unsigned m_state = 0;
  CKeloToolTipCtrl::tooltip_info m_tip;
  bool m_tip_shown = false;
};

}  // namespace Kelo
