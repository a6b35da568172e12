#pragma once
// The three undo records of the editable x-y graph: a point moved, a point
// inserted, a point removed. Each undoes its change when played, adds the
// record that redoes it to the counter-session, and tells the graph which
// points it touched so they become the selection.
#include "ui/controls/undo_manager.h"
#include "ui/graph/editable_graph_edit.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloEGraphUndoMovePointImpl : public CKeloUndoInfoBaseImpl {
 public:
  // Remembers where the point is now.
  CKeloEGraphUndoMovePointImpl(CKeloEditableGraphEditor& control, const editable_graph_point& point);
  void operator()(CKeloUndoSession& session) override;

 private:
  CKeloEditableGraphEditor& m_control;
  point_2<double> m_position;
  editable_graph_point m_point;
};

class KELOVIEW_API CKeloEGraphUndoInsertPointImpl : public CKeloUndoInfoBaseImpl {
 public:
  CKeloEGraphUndoInsertPointImpl(CKeloEditableGraphEditor& control, editable_graph_points& list,
                                 const editable_graph_point& point);
  void operator()(CKeloUndoSession& session) override;

 private:
  CKeloEditableGraphEditor& m_control;
  editable_graph_points& m_list;
  editable_graph_point m_point;
};

class KELOVIEW_API CKeloEGraphUndoRemovePointImpl : public CKeloUndoInfoBaseImpl {
 public:
  // next: the point the removed one stood before (null: it was the last).
  CKeloEGraphUndoRemovePointImpl(CKeloEditableGraphEditor& control, editable_graph_points& list,
                                 const editable_graph_point& point, const editable_graph_point& next);
  void operator()(CKeloUndoSession& session) override;

 private:
  CKeloEditableGraphEditor& m_control;
  editable_graph_points& m_list;
  editable_graph_point m_point;
  editable_graph_point m_next;
};

}  // namespace Kelo
