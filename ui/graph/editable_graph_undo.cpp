/*
 * Plays back edits to the graph's point lists. Insert and remove records create each other as
 * counter-records, while a move record creates another move. They refer to the graph and the list
 * without owning them, so both must outlive the records. The same point object goes back into the
 * list, so other records holding it can still find it.
 */
#include "ui/graph/editable_graph_undo.h"

#include <algorithm>

namespace Kelo {

namespace {

// Compares identity, not coordinates, so two points at the same place stay distinct.
editable_graph_points::iterator find_in(editable_graph_points& list, const editable_graph_point& p) {
  return std::find_if(list.begin(), list.end(), [&](const editable_graph_point& q) { return q.get() == p.get(); });
}

}  // namespace

CKeloEGraphUndoMovePointImpl::CKeloEGraphUndoMovePointImpl(CKeloEditableGraphEditor& control,
                                                           const editable_graph_point& point)
    : m_control(control), m_position(point->point()), m_point(point) {}

void CKeloEGraphUndoMovePointImpl::operator()(CKeloUndoSession& session) {
  // Comes before set_point, because the new record's constructor reads the current position as the
  // one to return to.
  session.add(new CKeloEGraphUndoMovePointImpl(m_control, m_point));
  m_point->set_point(m_position);
  m_control.AddUndoSelection({m_point, nullptr});
}

CKeloEGraphUndoInsertPointImpl::CKeloEGraphUndoInsertPointImpl(CKeloEditableGraphEditor& control,
                                                               editable_graph_points& list,
                                                               const editable_graph_point& point)
    : m_control(control), m_list(list), m_point(point) {}

void CKeloEGraphUndoInsertPointImpl::operator()(CKeloUndoSession& session) {
  auto it = find_in(m_list, m_point);
  if (it == m_list.end()) return;
  // The neighbour is noted before the erase: taking B out of A, B, C remembers C, and B later goes
  // back before it.
  auto next = std::next(it);
  session.add(new CKeloEGraphUndoRemovePointImpl(m_control, m_list, m_point,
                                                 next == m_list.end() ? editable_graph_point() : *next));
  m_list.erase(it);
}

CKeloEGraphUndoRemovePointImpl::CKeloEGraphUndoRemovePointImpl(CKeloEditableGraphEditor& control,
                                                               editable_graph_points& list,
                                                               const editable_graph_point& point,
                                                               const editable_graph_point& next)
    : m_control(control), m_list(list), m_point(point), m_next(next) {}

void CKeloEGraphUndoRemovePointImpl::operator()(CKeloUndoSession& session) {
  // A neighbour no longer in the list also yields the end, so the point is then appended.
  auto at = m_next ? find_in(m_list, m_next) : m_list.end();
  session.add(new CKeloEGraphUndoInsertPointImpl(m_control, m_list, m_point));
  m_list.insert(at, m_point);
  m_control.AddUndoSelection({m_point, nullptr});
}

}  // namespace Kelo
