#pragma once
// Kelo::CKeloGraphEditOwner: the owner side of an editable x-y graph
// without a window. It performs insertions and deletions for the graph,
// records every insertion, deletion, move and replacement as one undo
// session, keeps the modified flag in step with undo and redo, and decides
// the rules of the editing dialog (how many points must stay, the offset
// ranges, the display ratio). The graph editing dialog is built on it.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/controls/undo_manager.h"
#include "ui/graph/editable_graph_edit.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloGraphEditOwner : public IKeloEditableGraph {
 public:
  CKeloGraphEditOwner();
  virtual ~CKeloGraphEditOwner();

  // The graph this owner serves (constructed with this owner).
  void attach_graph(CKeloEditableGraphEditor& graph) { m_graph = &graph; }
  CKeloEditableGraphEditor& graph() const { return *m_graph; }

  void SetModified(bool modified) { m_modified = modified; }
  bool IsModified() const { return m_modified; }
  void set_min_points(int count) { m_min_points = count; }
  int min_points() const { return m_min_points; }
  CKeloUndoManager& undo_manager() { return m_undo; }

  // True when something is selected and at least the minimum count stays.
  virtual bool CanDeletePoints(const editable_graph_selection& selection) const;
  // The factory of new points; null refuses insertions.
  virtual editable_graph_point CreatePoint(const point_2<double>& position);
  // --- the zoom combo ("%d%%" of the zoom) -----------------------------------------
  // The combo's text for a zoom: the percentage rounded half up.
  static std::u16string scale_text(double zoom);
  // The zoom shown to the user changed.
  virtual void UpdateScaleText(double zoom) const { set_combo_text(scale_text(zoom)); }
  // n > 0 zooms to n percent about the graph area's centre; -2 fits, -3
  // fits at equal scale; other values do nothing.
  void SetScale(int n);
  // Combo notifications: 9 selection made, 10 selection cancelled, 4 focus
  // lost, 1000 Enter in the edit field, 1001 Escape.
  enum : int { combo_sel_end_ok = 9, combo_sel_end_cancel = 10, combo_kill_focus = 4, combo_enter = 1000,
               combo_escape = 1001 };
  void ProcessComboBoxCommand(int code);
  void SelChangedScale(bool keep);
  void EndEditScale(bool focus, bool cancel);
  // The item data of the fit entries.
  enum : int { zoom_fit = -2, zoom_aspect_fit = -3 };

  // Each plays one session; false when there was none.
  bool undo();
  bool redo();
  bool can_undo() const { return m_undo.can_undo(); }
  bool can_redo() const { return m_undo.can_redo(); }

  // Replaces [first, last) of the edited curve (or all of it) undoably.
  void ReplacePoints(editable_graph_points::iterator first, editable_graph_points::iterator last,
                     const editable_graph_points& points);
  void ReplacePoints(const editable_graph_points& points);

  // --- IKeloEditableGraph ---------------------------------------------------------
  void OnGraph_ScaleChanged(double zoom) override { UpdateScaleText(zoom); }
  void OnGraph_SelectionChanged(bool, editable_graph_selection&) override {}
  void OnGraph_BeforeMovePoints(const editable_graph_selection& selection) override;
  void OnGraph_AfterMovePoints(const editable_graph_selection&) override {}
  editable_graph_point OnGraph_InsertPoint(const editable_graph_point& before,
                                           const point_2<double>& position) override;
  bool OnGraph_DeletePoints(const editable_graph_selection& selection) override;
  void OnGraph_DrawPoints(KeloEGraphDrawContext& ctx, const editable_graph_point& point, const kwin::POINT& pixel,
                          bool edited) const override;
  void OnGraph_Draw(KeloEGraphDrawContext&) const override {}
  void OnGraph_PointsChanged() override {}
  bool OnGraph_GetPointLineStyle(const editable_graph_point&, shape_line_style&) const override { return false; }
  void OnGraph_GetRightDataRange(CValueRange<double>&) override {}
  void OnGraph_DrawRightData(KeloEGraphDrawContext&) const override {}
  void OnGraph_GetExtDataBounds(rect_2<double>&) const override {}
  bool OnGraph_GetXAxisText(CKeloString&, double) const override { return false; }
  bool OnGraph_GetYAxisText(CKeloString&, double) const override { return false; }
  void OnGraph_MouseMove(const kwin::POINT&, const point_2<double>&) override {}

  // --- the numeric offset of the selection ----------------------------------------------
  struct offset_item {
    bool is_x;
    double minimum, maximum;  // allowed offsets
  };
  // The items the offset dialog asks for: none when nothing is selected or
  // both axes are locked.
  std::vector<offset_item> offset_items() const;

  // --- the display ratio (y : x) ------------------------------------------------------
  struct display_ratio {
    double y_part, x_part;
    double largest;  // the largest ratio allowed
  };
  display_ratio current_display_ratio() const;
  // Both parts above 0 and the larger over the smaller in [1, largest].
  static bool valid_display_ratio(double y_part, double x_part, double largest);

 protected:
  void CommitUndo(CKeloUndoSession& session);
  // What the zoom combo offers; nothing without one.
  virtual bool has_combo() const { return false; }
  virtual std::u16string combo_text() const { return {}; }
  virtual void set_combo_text(const std::u16string&) const {}
  // The item data of the selected entry; -1 when none is selected.
  virtual std::intptr_t combo_selected_data() const { return -1; }
  virtual void focus_graph() {}
  // A positive whole number read from the text ("%d": leading digits).
  static bool read_percent(const std::u16string& text, int& out);

  CKeloEditableGraphEditor* m_graph = nullptr;
  CKeloUndoManager m_undo;
  bool m_modified = false;
  int m_min_points = 2;
};

}  // namespace Kelo
