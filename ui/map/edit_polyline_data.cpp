/*
 * Carries out the edits behind a polyline editor: bounds-checked changes to a list of vertices,
 * trial edits that tell whether a closed line stays a valid polygon, and the search for the edge
 * nearest a point. Two small templates do the inserting and erasing, and the adapters for three
 * vertex types call them on m_points. The undoable adapters first add an inverse record to a
 * session and then call the plain adapter beneath them. A call without a session opens and commits
 * its own; a call with one leaves the commit to whoever opened it.
 */
#include "ui/map/edit_polyline_data.h"

#include "ui/graph/plane_geometry.h"

#include <cmath>

namespace Kelo {


namespace {

// The nearest edge of the vertices given by at(i), i < n.
// Distances are compared squared; the root is taken once at the end.
template <class At>
double nearest_edge(const latlon& p, size_t n, bool closed, At at, latlon_position& where, latlon& nearest) {
  where.index = latlon_position::npos;
  // An open line needs two vertices to have an edge. A closed one gets through with a single
  // vertex, whose closing edge runs from vertex 0 to itself. Returning early for n == 0 also keeps
  // n - 1 below from wrapping round; where.index is then npos and nearest is untouched.
  if (n < 2 && !(closed && n >= 1)) return -1;
  // Longitude serves as x and latitude as y, unscaled, so the distance is measured in the plane of
  // the two angles.
  const point_2<double> q{p.lon, p.lat};
  double best = -1;
  size_t best_a = 0, best_b = 0;
  point_2<double> best_foot{};
  auto edge = [&](size_t ia, size_t ib) {
    const latlon& a = at(ia);
    const latlon& b = at(ib);
    point_2<double> foot;
    const double d = segment_nearest_point_squared(q, {a.lon, a.lat}, {b.lon, b.lat}, foot);
    // -1 means that no edge has been measured yet, a value no squared distance can take. The
    // strict comparison keeps the earlier edge on a tie, so the order of the calls below decides
    // which edge is reported.
    if (best == -1 || d < best) {
      best = d;
      best_a = ia;
      best_b = ib;
      best_foot = foot;
    }
  };
  // With four closed vertices the order is 3-0, 0-1, 1-2, 2-3, so on a tie at the shared vertex 0
  // it is edge 3-0 that is reported.
  if (closed) edge(n - 1, 0);
  for (size_t i = 0; i + 1 < n; ++i) edge(i, i + 1);
  nearest = latlon{best_foot.y, best_foot.x};
  where.init(best_a, at(best_a), at(best_b), nearest);
  return std::sqrt(best);
}

template <class Line, class Vertex>
void insert_at(Line& line, size_t index, const Vertex& v) {
  // index == size() passes and appends. A larger index is ignored without a report, since begin()
  // + index would lie past the end.
  if (index > line.size()) return;
  line.insert(line.begin() + std::ptrdiff_t(index), v);
}

template <class Line>
void erase_at(Line& line, size_t index) {
  // Here index == size() is already out of range, because no vertex stands there to be removed.
  if (index < line.size()) line.erase(line.begin() + std::ptrdiff_t(index));
}

}  // namespace

// ---- DataInfo

CKeloEditPolyLineController::DataInfo::DataInfo(unsigned long f) : flags(std::uint32_t(f)) {}
CKeloEditPolyLineController::DataInfo::~DataInfo() = default;

// Goes through the virtual Count and operator[], so it works for adapters whose vertices carry
// more than a position; the extra values are dropped.
latlon_line_t CKeloEditPolyLineController::DataInfo::Points() const {
  latlon_line_t line;
  const size_t n = Count();
  line.reserve(n);
  for (size_t i = 0; i < n; ++i) line.push_back(static_cast<const DataInfo&>(*this)[i]);
  return line;
}

// Tries the insert on a copy, so the adapter is unchanged whatever the answer. The polygon test
// runs only when the line is closed and check_polygon_flag is set; otherwise a valid index is
// enough. index == Count() is accepted, as it is by Insert.
bool CKeloEditPolyLineController::DataInfo::IsInsertable(size_t index, const latlon& position, bool closed) const {
  if (index > Count()) return false;
  if (!closed || !(flags & check_polygon_flag)) return true;
  latlon_line_t line = Points();
  line.insert(line.begin() + std::ptrdiff_t(index), position);
  return CheckPolygon(line);
}

// index must name an existing vertex here. No minimum count is tested: with the polygon test on,
// removing one of three vertices hands a line of two to CheckPolygon, which decides.
bool CKeloEditPolyLineController::DataInfo::IsDeletable(size_t index, bool closed) const {
  if (index >= Count()) return false;
  if (!closed || !(flags & check_polygon_flag)) return true;
  latlon_line_t line = Points();
  line.erase(line.begin() + std::ptrdiff_t(index));
  return CheckPolygon(line);
}

// Tests the line with this one vertex replaced. With the polygon test on, each call copies and
// rechecks the whole line, so its cost grows with the number of vertices.
bool CKeloEditPolyLineController::DataInfo::IsMovable(size_t index, const latlon& position, bool closed) const {
  if (index >= Count()) return false;
  if (!closed || !(flags & check_polygon_flag)) return true;
  latlon_line_t line = Points();
  line[index] = position;
  return CheckPolygon(line);
}

double CKeloEditPolyLineController::DataInfo::Distance(const latlon& point, latlon_position& where, latlon& nearest,
                                      bool closed) const {
  // The explicit return type makes the lambda hand out a reference; a deduced one would copy each
  // vertex.
  return nearest_edge(point, Count(), closed, [this](size_t i) -> const latlon& { return (*this)[i]; }, where,
                      nearest);
}

void CKeloEditPolyLineController::DataInfo::Divide(const latlon&) {}

latlon CKeloEditPolyLineController::DataInfo::Normalize(const latlon& position) const { return position; }

// Grows a ring one vertex at a time. Each vertex is checked against the ring before it is added,
// so the first misfit ends the test; the call without arguments comes last, once the ring is
// complete.
bool CKeloEditPolyLineController::DataInfo::CheckPolygon(const latlon_line_t& line) const {
  latlon_line_t ring;
  ring.reserve(line.size());
  for (const latlon& p : line) {
    if (!ring.check_polygon(p, plane_tolerance)) return false;
    ring.push_back(p);
  }
  return ring.check_polygon();
}

void CKeloEditPolyLineController::DataInfo::OnPointClicked(size_t) {}

CKeloEditPolyLineController::IUndoable::~IUndoable() = default;

// ---- LatLonDataInfo

CKeloEditPolyLineController::LatLonDataInfo::LatLonDataInfo(latlon_line_t& target, unsigned long f)
    : DataInfo(f), m_target(&target), m_points(target) {}

// An index out of range leaves the vertices as they are, here and in Delete and Move, and the
// caller is not told.
void CKeloEditPolyLineController::LatLonDataInfo::Insert(size_t index, const latlon& position) {
  insert_at(m_points, index, position);
}
void CKeloEditPolyLineController::LatLonDataInfo::Delete(size_t index) { erase_at(m_points, index); }
void CKeloEditPolyLineController::LatLonDataInfo::Move(size_t index, const latlon& position) {
  if (index < m_points.size()) m_points[index] = position;
}

// Runs the same search as the base version but reads the vertices straight from the array, which
// saves a virtual call for each access. The pointer v holds only while m_points keeps its storage,
// so nothing may edit the line during the search.
double CKeloEditPolyLineController::LatLonDataInfo::Distance(const latlon& point, latlon_position& where, latlon& nearest,
                                            bool closed) const {
  const latlon* v = m_points.data();
  return nearest_edge(point, m_points.size(), closed, [v](size_t i) -> const latlon& { return v[i]; }, where,
                      nearest);
}

// ---- LatLonAltDataInfo

CKeloEditPolyLineController::LatLonAltDataInfo::LatLonAltDataInfo(latlonalt_line_t& target, double alt, unsigned long f)
    : DataInfo(f), altitude(alt), m_target(&target), m_points(target) {}

// A plain position has no height of its own, so the full vertex is put together here before it is
// stored.
void CKeloEditPolyLineController::LatLonAltDataInfo::Insert(size_t index, const latlon& position) {
  insert_at(m_points, index, latlonalt(position, altitude));
}
void CKeloEditPolyLineController::LatLonAltDataInfo::Insert(size_t index, const latlonalt& vertex) {
  insert_at(m_points, index, vertex);
}
void CKeloEditPolyLineController::LatLonAltDataInfo::Delete(size_t index) { erase_at(m_points, index); }
void CKeloEditPolyLineController::LatLonAltDataInfo::Move(size_t index, const latlon& position) {
  // Assigning through latlon& writes only the position part of the vertex, which is what leaves
  // its altitude alone.
  if (index < m_points.size()) static_cast<latlon&>(m_points[index]) = position;
}
// Replaces the altitude as well. Undoing a move depends on this form to bring back the whole
// earlier vertex.
void CKeloEditPolyLineController::LatLonAltDataInfo::Move(size_t index, const latlonalt& vertex) {
  if (index < m_points.size()) m_points[index] = vertex;
}

// ---- GlsLatLonAltDataInfo

CKeloEditPolyLineController::GlsLatLonAltDataInfo::GlsLatLonAltDataInfo(std::vector<gls_latlon_alt>& target, double v1, double v2,
                                                       unsigned long f)
    : DataInfo(f), value1(v1), value2(v2), m_target(&target), m_points(target) {}

void CKeloEditPolyLineController::GlsLatLonAltDataInfo::Insert(size_t index, const latlon& position) {
  insert_at(m_points, index, gls_latlon_alt(position, value1, value2));
}
void CKeloEditPolyLineController::GlsLatLonAltDataInfo::Insert(size_t index, const gls_latlon_alt& vertex) {
  insert_at(m_points, index, vertex);
}
void CKeloEditPolyLineController::GlsLatLonAltDataInfo::Delete(size_t index) { erase_at(m_points, index); }
void CKeloEditPolyLineController::GlsLatLonAltDataInfo::Move(size_t index, const latlon& position) {
  // Only the position part is overwritten; the other values of the vertex stay.
  if (index < m_points.size()) static_cast<latlon&>(m_points[index]) = position;
}
void CKeloEditPolyLineController::GlsLatLonAltDataInfo::Move(size_t index, const gls_latlon_alt& vertex) {
  if (index < m_points.size()) m_points[index] = vertex;
}

// ---- undoable adapters

namespace {

// One plain edit as one undo step.
template <class T, class Edit>
void one_step(CKeloUndoManager& undo, Edit edit) {
  // The edit fills the session with its inverse record. An index out of range records nothing, and
  // the empty session is then dropped, so no undo step without effect is committed.
  CKeloUndoSession session;
  edit(session);
  if (!session.empty()) undo.commit(session, false);
}

}  // namespace

CKeloEditPolyLineController::UndoableLatLonDataInfo::UndoableLatLonDataInfo(latlon_line_t& target, int limit, unsigned long f)
    : LatLonDataInfo(target, f) {
  m_undo.set_limit(limit);
}

void CKeloEditPolyLineController::UndoableLatLonDataInfo::Insert(size_t index, const latlon& position) {
  // The Insert with three arguments is the session overload below, which both records and edits.
  one_step<UndoableLatLonDataInfo>(m_undo, [&](CKeloUndoSession& s) { Insert(s, index, position); });
}
void CKeloEditPolyLineController::UndoableLatLonDataInfo::Delete(size_t index) {
  one_step<UndoableLatLonDataInfo>(m_undo, [&](CKeloUndoSession& s) { Delete(s, index); });
}
void CKeloEditPolyLineController::UndoableLatLonDataInfo::Move(size_t index, const latlon& position) {
  one_step<UndoableLatLonDataInfo>(m_undo, [&](CKeloUndoSession& s) { Move(s, index, position); });
}
void CKeloEditPolyLineController::UndoableLatLonDataInfo::Insert(CKeloUndoSession& session, size_t index, const latlon& position) {
  // The base tests the range too, but the test has to come before the record: a record for an
  // insert that did not happen would delete some other vertex on undo.
  if (index > m_points.size()) return;
  session.add(new CDataInfoUndoInsert<UndoableLatLonDataInfo>(this, index));
  // The qualified name calls the base version directly. An unqualified Insert(index, position)
  // would reach the override above, which opens a session and calls this method again, without
  // end.
  LatLonDataInfo::Insert(index, position);
}
void CKeloEditPolyLineController::UndoableLatLonDataInfo::Delete(CKeloUndoSession& session, size_t index) {
  if (index >= m_points.size()) return;
  // Has to precede the erase, since the record copies the vertex that is about to go.
  session.add(new CDataInfoUndoDelete<UndoableLatLonDataInfo>(this, index, m_points[index]));
  LatLonDataInfo::Delete(index);
}
void CKeloEditPolyLineController::UndoableLatLonDataInfo::Move(CKeloUndoSession& session, size_t index, const latlon& position) {
  if (index >= m_points.size()) return;
  // Saves the position before it is overwritten. Two moves of vertex 2 in one session give two
  // records, each with the position before its own move.
  session.add(new CDataInfoUndoMove<UndoableLatLonDataInfo>(this, index, m_points[index]));
  LatLonDataInfo::Move(index, position);
}

CKeloEditPolyLineController::UndoableLatLonAltDataInfo::UndoableLatLonAltDataInfo(latlonalt_line_t& target, double alt, int limit,
                                                                 unsigned long f)
    : LatLonAltDataInfo(target, alt, f) {
  m_undo.set_limit(limit);
}

void CKeloEditPolyLineController::UndoableLatLonAltDataInfo::Insert(size_t index, const latlon& position) {
  one_step<UndoableLatLonAltDataInfo>(m_undo, [&](CKeloUndoSession& s) { Insert(s, index, position); });
}
void CKeloEditPolyLineController::UndoableLatLonAltDataInfo::Delete(size_t index) {
  one_step<UndoableLatLonAltDataInfo>(m_undo, [&](CKeloUndoSession& s) { Delete(s, index); });
}
void CKeloEditPolyLineController::UndoableLatLonAltDataInfo::Move(size_t index, const latlon& position) {
  one_step<UndoableLatLonAltDataInfo>(m_undo, [&](CKeloUndoSession& s) { Move(s, index, position); });
}
// Undoing a delete arrives here: the record holds a latlonalt, so this overload is picked and the
// vertex returns with its own altitude, not the adapter's default.
void CKeloEditPolyLineController::UndoableLatLonAltDataInfo::Insert(CKeloUndoSession& session, size_t index,
                                                   const latlonalt& vertex) {
  if (index > m_points.size()) return;
  session.add(new CDataInfoUndoInsert<UndoableLatLonAltDataInfo>(this, index));
  LatLonAltDataInfo::Insert(index, vertex);
}
// For a new vertex given by position only. The record is the same as above, since undoing an
// insert takes just the index.
void CKeloEditPolyLineController::UndoableLatLonAltDataInfo::Insert(CKeloUndoSession& session, size_t index,
                                                   const latlon& position) {
  if (index > m_points.size()) return;
  session.add(new CDataInfoUndoInsert<UndoableLatLonAltDataInfo>(this, index));
  LatLonAltDataInfo::Insert(index, position);
}
void CKeloEditPolyLineController::UndoableLatLonAltDataInfo::Delete(CKeloUndoSession& session, size_t index) {
  if (index >= m_points.size()) return;
  // The whole latlonalt is copied, so undo gives back the altitude along with the position.
  session.add(new CDataInfoUndoDelete<UndoableLatLonAltDataInfo>(this, index, m_points[index]));
  LatLonAltDataInfo::Delete(index);
}
// Undo of either Move arrives here, because the record keeps a full vertex. The current vertex is
// recorded first, and that record becomes the redo.
void CKeloEditPolyLineController::UndoableLatLonAltDataInfo::Move(CKeloUndoSession& session, size_t index,
                                                 const latlonalt& vertex) {
  if (index >= m_points.size()) return;
  session.add(new CDataInfoUndoMove<UndoableLatLonAltDataInfo>(this, index, m_points[index]));
  LatLonAltDataInfo::Move(index, vertex);
}
void CKeloEditPolyLineController::UndoableLatLonAltDataInfo::Move(CKeloUndoSession& session, size_t index,
                                                 const latlon& position) {
  if (index >= m_points.size()) return;
  // Only the position is about to change, yet the whole vertex is saved, as the record's vertex
  // type asks for it.
  session.add(new CDataInfoUndoMove<UndoableLatLonAltDataInfo>(this, index, m_points[index]));
  LatLonAltDataInfo::Move(index, position);
}

CKeloEditPolyLineController::UndoableGlsLatLonAltDataInfo::UndoableGlsLatLonAltDataInfo(std::vector<gls_latlon_alt>& target,
                                                                       double v1, double v2, int limit,
                                                                       unsigned long f)
    : GlsLatLonAltDataInfo(target, v1, v2, f) {
  m_undo.set_limit(limit);
}

void CKeloEditPolyLineController::UndoableGlsLatLonAltDataInfo::Insert(size_t index, const latlon& position) {
  one_step<UndoableGlsLatLonAltDataInfo>(m_undo, [&](CKeloUndoSession& s) { Insert(s, index, position); });
}
void CKeloEditPolyLineController::UndoableGlsLatLonAltDataInfo::Delete(size_t index) {
  one_step<UndoableGlsLatLonAltDataInfo>(m_undo, [&](CKeloUndoSession& s) { Delete(s, index); });
}
void CKeloEditPolyLineController::UndoableGlsLatLonAltDataInfo::Move(size_t index, const latlon& position) {
  one_step<UndoableGlsLatLonAltDataInfo>(m_undo, [&](CKeloUndoSession& s) { Move(s, index, position); });
}
// Undoing a delete passes the stored vertex through here, so value1 and value2 play no part.
void CKeloEditPolyLineController::UndoableGlsLatLonAltDataInfo::Insert(CKeloUndoSession& session, size_t index,
                                                      const gls_latlon_alt& vertex) {
  if (index > m_points.size()) return;
  session.add(new CDataInfoUndoInsert<UndoableGlsLatLonAltDataInfo>(this, index));
  GlsLatLonAltDataInfo::Insert(index, vertex);
}
void CKeloEditPolyLineController::UndoableGlsLatLonAltDataInfo::Insert(CKeloUndoSession& session, size_t index,
                                                      const latlon& position) {
  if (index > m_points.size()) return;
  session.add(new CDataInfoUndoInsert<UndoableGlsLatLonAltDataInfo>(this, index));
  // The base call completes the new vertex with value1 and value2.
  GlsLatLonAltDataInfo::Insert(index, position);
}
void CKeloEditPolyLineController::UndoableGlsLatLonAltDataInfo::Delete(CKeloUndoSession& session, size_t index) {
  if (index >= m_points.size()) return;
  session.add(new CDataInfoUndoDelete<UndoableGlsLatLonAltDataInfo>(this, index, m_points[index]));
  GlsLatLonAltDataInfo::Delete(index);
}
void CKeloEditPolyLineController::UndoableGlsLatLonAltDataInfo::Move(CKeloUndoSession& session, size_t index,
                                                    const gls_latlon_alt& vertex) {
  if (index >= m_points.size()) return;
  // m_points[index] is read before the base call replaces it. In the other order the record would
  // hold the new vertex, and undo would change nothing.
  session.add(new CDataInfoUndoMove<UndoableGlsLatLonAltDataInfo>(this, index, m_points[index]));
  GlsLatLonAltDataInfo::Move(index, vertex);
}
void CKeloEditPolyLineController::UndoableGlsLatLonAltDataInfo::Move(CKeloUndoSession& session, size_t index,
                                                    const latlon& position) {
  if (index >= m_points.size()) return;
  session.add(new CDataInfoUndoMove<UndoableGlsLatLonAltDataInfo>(this, index, m_points[index]));
  GlsLatLonAltDataInfo::Move(index, position);
}

}  // namespace Kelo
