#include "ui/map/edit_polyline_data.h"

#include "ui/graph/plane_geometry.h"

#include <cmath>

namespace Kelo {

using Controller = CKeloEditPolyLineController;

namespace {

// The nearest edge of the vertices given by at(i), i < n.
// Distances are compared squared; the root is taken once at the end.
template <class At>
double nearest_edge(const latlon& p, size_t n, bool closed, At at, latlon_position& where, latlon& nearest) {
  where.index = latlon_position::npos;
  if (n < 2 && !(closed && n >= 1)) return -1;
  const point_2<double> q{p.lon, p.lat};
  double best = -1;
  size_t best_a = 0, best_b = 0;
  point_2<double> best_foot{};
  auto edge = [&](size_t ia, size_t ib) {
    const latlon& a = at(ia);
    const latlon& b = at(ib);
    point_2<double> foot;
    const double d = segment_nearest_point_squared(q, {a.lon, a.lat}, {b.lon, b.lat}, foot);
    if (best == -1 || d < best) {
      best = d;
      best_a = ia;
      best_b = ib;
      best_foot = foot;
    }
  };
  if (closed) edge(n - 1, 0);
  for (size_t i = 0; i + 1 < n; ++i) edge(i, i + 1);
  nearest = latlon{best_foot.y, best_foot.x};
  where.init(best_a, at(best_a), at(best_b), nearest);
  return std::sqrt(best);
}

template <class Line, class Vertex>
void insert_at(Line& line, size_t index, const Vertex& v) {
  if (index > line.size()) return;
  line.insert(line.begin() + std::ptrdiff_t(index), v);
}

template <class Line>
void erase_at(Line& line, size_t index) {
  if (index < line.size()) line.erase(line.begin() + std::ptrdiff_t(index));
}

}  // namespace

// ---- DataInfo

Controller::DataInfo::DataInfo(unsigned long f) : flags(std::uint32_t(f)) {}
Controller::DataInfo::~DataInfo() = default;

latlon_line_t Controller::DataInfo::Points() const {
  latlon_line_t line;
  const size_t n = Count();
  line.reserve(n);
  for (size_t i = 0; i < n; ++i) line.push_back(static_cast<const DataInfo&>(*this)[i]);
  return line;
}

bool Controller::DataInfo::IsInsertable(size_t index, const latlon& position, bool closed) const {
  if (index > Count()) return false;
  if (!closed || !(flags & check_polygon_flag)) return true;
  latlon_line_t line = Points();
  line.insert(line.begin() + std::ptrdiff_t(index), position);
  return CheckPolygon(line);
}

bool Controller::DataInfo::IsDeletable(size_t index, bool closed) const {
  if (index >= Count()) return false;
  if (!closed || !(flags & check_polygon_flag)) return true;
  latlon_line_t line = Points();
  line.erase(line.begin() + std::ptrdiff_t(index));
  return CheckPolygon(line);
}

bool Controller::DataInfo::IsMovable(size_t index, const latlon& position, bool closed) const {
  if (index >= Count()) return false;
  if (!closed || !(flags & check_polygon_flag)) return true;
  latlon_line_t line = Points();
  line[index] = position;
  return CheckPolygon(line);
}

double Controller::DataInfo::Distance(const latlon& point, latlon_position& where, latlon& nearest,
                                      bool closed) const {
  return nearest_edge(point, Count(), closed, [this](size_t i) -> const latlon& { return (*this)[i]; }, where,
                      nearest);
}

void Controller::DataInfo::Divide(const latlon&) {}

latlon Controller::DataInfo::Normalize(const latlon& position) const { return position; }

bool Controller::DataInfo::CheckPolygon(const latlon_line_t& line) const {
  latlon_line_t ring;
  ring.reserve(line.size());
  for (const latlon& p : line) {
    if (!ring.check_polygon(p, plane_epsilon)) return false;
    ring.push_back(p);
  }
  return ring.check_polygon();
}

void Controller::DataInfo::OnPointClicked(size_t) {}

Controller::IUndoable::~IUndoable() = default;

// ---- LatLonDataInfo

Controller::LatLonDataInfo::LatLonDataInfo(latlon_line_t& target, unsigned long f)
    : DataInfo(f), m_target(&target), m_points(target) {}

void Controller::LatLonDataInfo::Insert(size_t index, const latlon& position) {
  insert_at(m_points, index, position);
}
void Controller::LatLonDataInfo::Delete(size_t index) { erase_at(m_points, index); }
void Controller::LatLonDataInfo::Move(size_t index, const latlon& position) {
  if (index < m_points.size()) m_points[index] = position;
}

double Controller::LatLonDataInfo::Distance(const latlon& point, latlon_position& where, latlon& nearest,
                                            bool closed) const {
  const latlon* v = m_points.data();
  return nearest_edge(point, m_points.size(), closed, [v](size_t i) -> const latlon& { return v[i]; }, where,
                      nearest);
}

// ---- LatLonAltDataInfo

Controller::LatLonAltDataInfo::LatLonAltDataInfo(latlonalt_line_t& target, double alt, unsigned long f)
    : DataInfo(f), altitude(alt), m_target(&target), m_points(target) {}

void Controller::LatLonAltDataInfo::Insert(size_t index, const latlon& position) {
  insert_at(m_points, index, latlonalt(position, altitude));
}
void Controller::LatLonAltDataInfo::Insert(size_t index, const latlonalt& vertex) {
  insert_at(m_points, index, vertex);
}
void Controller::LatLonAltDataInfo::Delete(size_t index) { erase_at(m_points, index); }
void Controller::LatLonAltDataInfo::Move(size_t index, const latlon& position) {
  if (index < m_points.size()) static_cast<latlon&>(m_points[index]) = position;
}
void Controller::LatLonAltDataInfo::Move(size_t index, const latlonalt& vertex) {
  if (index < m_points.size()) m_points[index] = vertex;
}

// ---- GlsLatLonAltDataInfo

Controller::GlsLatLonAltDataInfo::GlsLatLonAltDataInfo(std::vector<gls_latlon_alt>& target, double v1, double v2,
                                                       unsigned long f)
    : DataInfo(f), value1(v1), value2(v2), m_target(&target), m_points(target) {}

void Controller::GlsLatLonAltDataInfo::Insert(size_t index, const latlon& position) {
  insert_at(m_points, index, gls_latlon_alt(position, value1, value2));
}
void Controller::GlsLatLonAltDataInfo::Insert(size_t index, const gls_latlon_alt& vertex) {
  insert_at(m_points, index, vertex);
}
void Controller::GlsLatLonAltDataInfo::Delete(size_t index) { erase_at(m_points, index); }
void Controller::GlsLatLonAltDataInfo::Move(size_t index, const latlon& position) {
  if (index < m_points.size()) static_cast<latlon&>(m_points[index]) = position;
}
void Controller::GlsLatLonAltDataInfo::Move(size_t index, const gls_latlon_alt& vertex) {
  if (index < m_points.size()) m_points[index] = vertex;
}

// ---- undoable adapters

namespace {

// One plain edit as one undo step.
template <class T, class Edit>
void one_step(CKeloUndoManager& undo, Edit edit) {
  CKeloUndoSession session;
  edit(session);
  if (!session.empty()) undo.commit(session, false);
}

}  // namespace

Controller::UndoableLatLonDataInfo::UndoableLatLonDataInfo(latlon_line_t& target, int limit, unsigned long f)
    : LatLonDataInfo(target, f) {
  m_undo.set_limit(limit);
}

void Controller::UndoableLatLonDataInfo::Insert(size_t index, const latlon& position) {
  one_step<UndoableLatLonDataInfo>(m_undo, [&](CKeloUndoSession& s) { Insert(s, index, position); });
}
void Controller::UndoableLatLonDataInfo::Delete(size_t index) {
  one_step<UndoableLatLonDataInfo>(m_undo, [&](CKeloUndoSession& s) { Delete(s, index); });
}
void Controller::UndoableLatLonDataInfo::Move(size_t index, const latlon& position) {
  one_step<UndoableLatLonDataInfo>(m_undo, [&](CKeloUndoSession& s) { Move(s, index, position); });
}
void Controller::UndoableLatLonDataInfo::Insert(CKeloUndoSession& session, size_t index, const latlon& position) {
  if (index > m_points.size()) return;
  session.add(new CDataInfoUndoInsert<UndoableLatLonDataInfo>(this, index));
  LatLonDataInfo::Insert(index, position);
}
void Controller::UndoableLatLonDataInfo::Delete(CKeloUndoSession& session, size_t index) {
  if (index >= m_points.size()) return;
  session.add(new CDataInfoUndoDelete<UndoableLatLonDataInfo>(this, index, m_points[index]));
  LatLonDataInfo::Delete(index);
}
void Controller::UndoableLatLonDataInfo::Move(CKeloUndoSession& session, size_t index, const latlon& position) {
  if (index >= m_points.size()) return;
  session.add(new CDataInfoUndoMove<UndoableLatLonDataInfo>(this, index, m_points[index]));
  LatLonDataInfo::Move(index, position);
}

Controller::UndoableLatLonAltDataInfo::UndoableLatLonAltDataInfo(latlonalt_line_t& target, double alt, int limit,
                                                                 unsigned long f)
    : LatLonAltDataInfo(target, alt, f) {
  m_undo.set_limit(limit);
}

void Controller::UndoableLatLonAltDataInfo::Insert(size_t index, const latlon& position) {
  one_step<UndoableLatLonAltDataInfo>(m_undo, [&](CKeloUndoSession& s) { Insert(s, index, position); });
}
void Controller::UndoableLatLonAltDataInfo::Delete(size_t index) {
  one_step<UndoableLatLonAltDataInfo>(m_undo, [&](CKeloUndoSession& s) { Delete(s, index); });
}
void Controller::UndoableLatLonAltDataInfo::Move(size_t index, const latlon& position) {
  one_step<UndoableLatLonAltDataInfo>(m_undo, [&](CKeloUndoSession& s) { Move(s, index, position); });
}
void Controller::UndoableLatLonAltDataInfo::Insert(CKeloUndoSession& session, size_t index,
                                                   const latlonalt& vertex) {
  if (index > m_points.size()) return;
  session.add(new CDataInfoUndoInsert<UndoableLatLonAltDataInfo>(this, index));
  LatLonAltDataInfo::Insert(index, vertex);
}
void Controller::UndoableLatLonAltDataInfo::Insert(CKeloUndoSession& session, size_t index,
                                                   const latlon& position) {
  if (index > m_points.size()) return;
  session.add(new CDataInfoUndoInsert<UndoableLatLonAltDataInfo>(this, index));
  LatLonAltDataInfo::Insert(index, position);
}
void Controller::UndoableLatLonAltDataInfo::Delete(CKeloUndoSession& session, size_t index) {
  if (index >= m_points.size()) return;
  session.add(new CDataInfoUndoDelete<UndoableLatLonAltDataInfo>(this, index, m_points[index]));
  LatLonAltDataInfo::Delete(index);
}
void Controller::UndoableLatLonAltDataInfo::Move(CKeloUndoSession& session, size_t index,
                                                 const latlonalt& vertex) {
  if (index >= m_points.size()) return;
  session.add(new CDataInfoUndoMove<UndoableLatLonAltDataInfo>(this, index, m_points[index]));
  LatLonAltDataInfo::Move(index, vertex);
}
void Controller::UndoableLatLonAltDataInfo::Move(CKeloUndoSession& session, size_t index,
                                                 const latlon& position) {
  if (index >= m_points.size()) return;
  session.add(new CDataInfoUndoMove<UndoableLatLonAltDataInfo>(this, index, m_points[index]));
  LatLonAltDataInfo::Move(index, position);
}

Controller::UndoableGlsLatLonAltDataInfo::UndoableGlsLatLonAltDataInfo(std::vector<gls_latlon_alt>& target,
                                                                       double v1, double v2, int limit,
                                                                       unsigned long f)
    : GlsLatLonAltDataInfo(target, v1, v2, f) {
  m_undo.set_limit(limit);
}

void Controller::UndoableGlsLatLonAltDataInfo::Insert(size_t index, const latlon& position) {
  one_step<UndoableGlsLatLonAltDataInfo>(m_undo, [&](CKeloUndoSession& s) { Insert(s, index, position); });
}
void Controller::UndoableGlsLatLonAltDataInfo::Delete(size_t index) {
  one_step<UndoableGlsLatLonAltDataInfo>(m_undo, [&](CKeloUndoSession& s) { Delete(s, index); });
}
void Controller::UndoableGlsLatLonAltDataInfo::Move(size_t index, const latlon& position) {
  one_step<UndoableGlsLatLonAltDataInfo>(m_undo, [&](CKeloUndoSession& s) { Move(s, index, position); });
}
void Controller::UndoableGlsLatLonAltDataInfo::Insert(CKeloUndoSession& session, size_t index,
                                                      const gls_latlon_alt& vertex) {
  if (index > m_points.size()) return;
  session.add(new CDataInfoUndoInsert<UndoableGlsLatLonAltDataInfo>(this, index));
  GlsLatLonAltDataInfo::Insert(index, vertex);
}
void Controller::UndoableGlsLatLonAltDataInfo::Insert(CKeloUndoSession& session, size_t index,
                                                      const latlon& position) {
  if (index > m_points.size()) return;
  session.add(new CDataInfoUndoInsert<UndoableGlsLatLonAltDataInfo>(this, index));
  GlsLatLonAltDataInfo::Insert(index, position);
}
void Controller::UndoableGlsLatLonAltDataInfo::Delete(CKeloUndoSession& session, size_t index) {
  if (index >= m_points.size()) return;
  session.add(new CDataInfoUndoDelete<UndoableGlsLatLonAltDataInfo>(this, index, m_points[index]));
  GlsLatLonAltDataInfo::Delete(index);
}
void Controller::UndoableGlsLatLonAltDataInfo::Move(CKeloUndoSession& session, size_t index,
                                                    const gls_latlon_alt& vertex) {
  if (index >= m_points.size()) return;
  session.add(new CDataInfoUndoMove<UndoableGlsLatLonAltDataInfo>(this, index, m_points[index]));
  GlsLatLonAltDataInfo::Move(index, vertex);
}
void Controller::UndoableGlsLatLonAltDataInfo::Move(CKeloUndoSession& session, size_t index,
                                                    const latlon& position) {
  if (index >= m_points.size()) return;
  session.add(new CDataInfoUndoMove<UndoableGlsLatLonAltDataInfo>(this, index, m_points[index]));
  GlsLatLonAltDataInfo::Move(index, position);
}

}  // namespace Kelo
