/*
 * Builds the axis label text and stores an extra curve's points, expanded into a staircase when
 * stepping is on at the time of the call.
 */
#include "ui/graph/editable_graph_point.h"

namespace Kelo {

CKeloEditableGraphPointImpl::~CKeloEditableGraphPointImpl() = default;

void KeloEditableGraphAxisLabel::Init(const CKeloString& n, const CKeloString& u) {
  name = n;
  unit = u;
  unit.Trim();
  text = name;
  if (!unit.IsEmpty()) {
    text += u"(";
    text += unit;
    text += u")";
  }
}

void CKeloEditableGraphExtGraphData::set_points(const std::vector<point_2<double>>& points) {
  if (!m_step) {
    m_points = points;
    return;
  }
  m_points.clear();
  if (points.size() < 2) return;
  m_points.reserve(2 * points.size());
  // Points (0,1), (2,5), (3,4) become (0,1), (2,1), (2,5), (3,5).
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    m_points.push_back(points[i]);
    m_points.push_back({points[i + 1].x, points[i].y});
  }
}

}  // namespace Kelo
