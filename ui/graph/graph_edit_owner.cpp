/*
 * Carries out edits on the attached graph's point list and keeps undo records and the modified
 * flag in step with them. Each edit collects its records in one session, changes the list where
 * that is its job, commits the session and only then raises the flag. Until a graph is attached
 * the edits do nothing. The rest turns zoom combo events into SetScale calls or restores the
 * combo's text, and works out the limits for the offset and display ratio.
 */
#include "ui/graph/graph_edit_owner.h"

#include <algorithm>
#include <cmath>

#include "ui/graph/editable_graph_undo.h"

namespace Kelo {

namespace {

// Matches by pointer, not by coordinates, so two points at the same position stay distinct.
editable_graph_points::iterator find_in(editable_graph_points& list, const editable_graph_point& p) {
  return std::find_if(list.begin(), list.end(), [&](const editable_graph_point& q) { return q.get() == p.get(); });
}

}  // namespace

CKeloGraphEditOwner::CKeloGraphEditOwner() = default;
CKeloGraphEditOwner::~CKeloGraphEditOwner() = default;

bool CKeloGraphEditOwner::CanDeletePoints(const editable_graph_selection& selection) const {
  if (selection.empty() || !m_graph) return false;
  // Signed arithmetic keeps a selection larger than the list from wrapping to a huge count. With 5
  // points and a minimum of 2, deleting 3 is allowed and 4 is not.
  return std::int64_t(m_graph->points().size()) - std::int64_t(selection.size()) >= m_min_points;
}

// The null result makes OnGraph_InsertPoint refuse, so a derived owner must override this to allow
// new points.
editable_graph_point CKeloGraphEditOwner::CreatePoint(const point_2<double>&) { return {}; }

// Takes the modified flag as it stood before the edit; callers must set it to true after this
// call, not before.
void CKeloGraphEditOwner::CommitUndo(CKeloUndoSession& session) { m_undo.commit(session, m_modified); }

void CKeloGraphEditOwner::OnGraph_BeforeMovePoints(const editable_graph_selection& selection) {
  if (!m_graph || selection.empty()) return;
  CKeloUndoSession session;
  for (const auto& r : selection) session.add(new CKeloEGraphUndoMovePointImpl(*m_graph, r.first));
  CommitUndo(session);
  m_modified = true;
}

editable_graph_point CKeloGraphEditOwner::OnGraph_InsertPoint(const editable_graph_point& before,
                                                              const point_2<double>& position) {
  if (!m_graph) return {};
  editable_graph_points& list = m_graph->points();
  // A null before appends at the end; one that is not in the list refuses the insertion.
  auto at = list.end();
  if (before) {
    at = find_in(list, before);
    if (at == list.end()) return {};
  }
  // The insert position is already held here, so an override of CreatePoint must not remove that
  // point from the list.
  editable_graph_point p = CreatePoint(position);
  if (!p) return {};
  CKeloUndoSession session;
  session.add(new CKeloEGraphUndoInsertPointImpl(*m_graph, list, p));
  list.insert(at, p);
  CommitUndo(session);
  m_modified = true;
  return p;
}

bool CKeloGraphEditOwner::OnGraph_DeletePoints(const editable_graph_selection& selection) {
  if (!m_graph || !CanDeletePoints(selection)) return false;
  editable_graph_points& list = m_graph->points();
  // Erasing happens in a copy, so the graph's own list stays whole until the swap.
  editable_graph_points copy = list;
  CKeloUndoSession session;
  // Each record's neighbour is taken after the erasures before it, so the
  // records played back last first restore the list exactly.
  for (const auto& r : selection) {
    auto it = find_in(copy, r.first);
    if (it == copy.end()) continue;
    auto next = std::next(it);
    // Deleting B then C from A B C D records C as B's neighbour and D as C's; playing back from
    // the end puts C before D, then B before C.
    session.add(new CKeloEGraphUndoRemovePointImpl(*m_graph, list, r.first,
                                                   next == copy.end() ? editable_graph_point() : *next));
    copy.erase(it);
  }
  list.swap(copy);
  CommitUndo(session);
  m_modified = true;
  return true;
}

void CKeloGraphEditOwner::OnGraph_DrawPoints(KeloEGraphDrawContext& ctx, const editable_graph_point&,
                                             const kwin::POINT& pixel, bool) const {
  ctx.DrawPoint(pixel);
}

bool CKeloGraphEditOwner::undo() {
  if (!m_graph || !m_undo.can_undo()) return false;
  // The flag comes from the session played, so undoing can also clear it.
  m_modified = m_graph->Undo(m_undo, m_modified);
  return true;
}

bool CKeloGraphEditOwner::redo() {
  if (!m_graph || !m_undo.can_redo()) return false;
  m_modified = m_graph->Redo(m_undo, m_modified);
  return true;
}

// Both iterators must point into the graph's own list. The new list is built beside it as head,
// new points and tail, because swapping any earlier would leave first and last no longer marking
// the range in it.
void CKeloGraphEditOwner::ReplacePoints(editable_graph_points::iterator first, editable_graph_points::iterator last,
                                        const editable_graph_points& points) {
  if (!m_graph) return;
  editable_graph_points& list = m_graph->points();
  editable_graph_points fresh(list.begin(), first);
  CKeloUndoSession session;
  for (auto it = first; it != last; ++it) {
    auto next = std::next(it);
    session.add(new CKeloEGraphUndoRemovePointImpl(*m_graph, list, *it,
                                                   next == list.end() ? editable_graph_point() : *next));
  }
  for (const auto& p : points) {
    session.add(new CKeloEGraphUndoInsertPointImpl(*m_graph, list, p));
    fresh.push_back(p);
  }
  fresh.insert(fresh.end(), last, list.end());
  // Released while the old points are still in the list, so that no selection outlives the points
  // it refers to.
  if (!m_graph->selected().empty()) m_graph->release_select_all();
  list.swap(fresh);
  CommitUndo(session);
  m_modified = true;
  // The hook runs after the swap and the flag, so an override sees the new points.
  OnGraph_PointsChanged();
  m_graph->fit();
}

void CKeloGraphEditOwner::ReplacePoints(const editable_graph_points& points) {
  if (!m_graph) return;
  editable_graph_points& list = m_graph->points();
  ReplacePoints(list.begin(), list.end(), points);
}

std::vector<CKeloGraphEditOwner::offset_item> CKeloGraphEditOwner::offset_items() const {
  std::vector<offset_item> out;
  if (!m_graph) return out;
  const editable_graph_selection& sel = m_graph->selected();
  const int flags = m_graph->GetEditFlags();
  const bool x_locked = flags & CKeloEditableGraphView::edit_lock_x;
  const bool y_locked = flags & CKeloEditableGraphView::edit_lock_y;
  // An empty selection must stop here, or the infinite start values below would reach the offsets.
  if (sel.empty() || (x_locked && y_locked)) return out;
  double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
  for (const auto& r : sel) {
    const point_2<double>& q = r.first->point();
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  // The lowest point limits the move down and the highest the move up: with a range of 0 to 100
  // and selected x from 20 to 70, offsets run from -20 to 30.
  if (!x_locked) out.push_back({true, m_graph->XRange().minimum - x0, m_graph->XRange().maximum - x1});
  if (!y_locked) out.push_back({false, m_graph->YRange().minimum - y0, m_graph->YRange().maximum - y1});
  return out;
}

CKeloGraphEditOwner::display_ratio CKeloGraphEditOwner::current_display_ratio() const {
  const double sx = m_graph ? m_graph->scale().x : 1, sy = m_graph ? m_graph->scale().y : 1;
  display_ratio r;
  if (sx >= sy) {
    const double ratio = sx / sy;
    // The smaller part is 1: scales of 200 and 100 give y 1 to x 2. The limit grows beyond 10000
    // when the present ratio already exceeds it.
    r = {1, ratio, std::max(ratio, 10000.0)};
  } else {
    const double ratio = sy / sx;
    r = {ratio, 1, std::max(ratio, 10000.0)};
  }
  if (!std::isfinite(r.largest)) r.largest = 10000;
  return r;
}

bool CKeloGraphEditOwner::valid_display_ratio(double y_part, double x_part, double largest) {
  if (!(y_part > 0) || !(x_part > 0) || !std::isfinite(y_part) || !std::isfinite(x_part)) return false;
  const double ratio = std::max(y_part, x_part) / std::min(y_part, x_part);
  return ratio >= 1 && ratio <= largest;
}

// --- the zoom combo ---------------------------------------------------------------------------

std::u16string CKeloGraphEditOwner::scale_text(double zoom) {
  const double v = std::floor(zoom * 100 + 0.5);
  // Limited before the cast to int; a zoom of 0.125 reads "13%", and one that is not finite reads
  // "0%".
  const int n = std::isfinite(v) ? int(std::clamp(v, -1e9, 1e9)) : 0;
  const CKeloString s = FormatCString(u"%d%%", n);
  return std::u16string(s.GetString(), std::size_t(s.GetLength()));
}

bool CKeloGraphEditOwner::read_percent(const std::u16string& text, int& out) {
  // As "%d" reads: white space, a sign, then at least one digit.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  if (i >= text.size() || text[i] < u'0' || text[i] > u'9') return false;
  long long v = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    v = v * 10 + (text[i] - u'0');
    // Capping at every digit keeps a long entry from overflowing and the result within int.
    if (v > 1000000000) v = 1000000000;
  }
  if (negative) v = -v;
  out = int(v);
  // Text after the digits is ignored, so "150%" gives 150; zero and negative numbers are refused
  // although out has been written.
  return out > 0;
}

void CKeloGraphEditOwner::SetScale(int n) {
  if (!m_graph) return;
  if (n > 0)
    m_graph->rescale(m_graph->graph_center(), n / 100.0);
  else if (n == zoom_fit)
    m_graph->fit();
  else if (n == zoom_aspect_fit)
    m_graph->aspect_fit();
}

void CKeloGraphEditOwner::ProcessComboBoxCommand(int code) {
  if (!has_combo()) return;
  switch (code) {
    case combo_sel_end_ok: SelChangedScale(false); break;
    case combo_sel_end_cancel: {
      const std::intptr_t data = combo_selected_data();
      // Neither 0 nor -1 is a zoom to apply. Any other entry is applied even on cancel.
      if (data != 0 && data != -1) {
        SetScale(int(data));
        focus_graph();
        break;
      }
      UpdateScaleText(m_graph ? m_graph->base_scale() : 1);
      break;
    }
    case combo_kill_focus: UpdateScaleText(m_graph ? m_graph->base_scale() : 1); break;
    case combo_enter: {
      int n = 0;
      // Unreadable text is left in place with the focus unmoved, so the user can go on typing.
      if (read_percent(combo_text(), n)) {
        SetScale(n);
        focus_graph();
      }
      break;
    }
    case combo_escape:
      UpdateScaleText(m_graph ? m_graph->base_scale() : 1);
      focus_graph();
      break;
    default: break;
  }
}

// The selected entry wins over the typed text, which is tried only when keep is false; if neither
// gives a zoom, the text returns to the graph's current one.
void CKeloGraphEditOwner::SelChangedScale(bool keep) {
  if (!has_combo()) return;
  const std::intptr_t data = combo_selected_data();
  if (data != 0 && data != -1) {
    SetScale(int(data));
    focus_graph();
    return;
  }
  int n = 0;
  if (!keep && read_percent(combo_text(), n)) {
    SetScale(n);
    return;
  }
  UpdateScaleText(m_graph ? m_graph->base_scale() : 1);
}

void CKeloGraphEditOwner::EndEditScale(bool focus, bool cancel) {
  if (!has_combo()) return;
  int n = 0;
  if (cancel) {
    UpdateScaleText(m_graph ? m_graph->base_scale() : 1);
  } else if (read_percent(combo_text(), n)) {
    SetScale(n);
  } else if (!focus) {
    UpdateScaleText(m_graph ? m_graph->base_scale() : 1);
  } else {
    // Unreadable text with focus set leaves both the text and the focus as they are; without focus
    // the branch above restores the text.
    return;
  }
  if (focus) focus_graph();
}

}  // namespace Kelo
