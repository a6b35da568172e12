#pragma once
// Shared by the editable graph tests: curves from plain positions and back.
#include <initializer_list>
#include <vector>

#include "ui/graph/editable_graph_point.h"

namespace egraph_test {

inline Kelo::editable_graph_points make_points(std::initializer_list<Kelo::point_2<double>> pts) {
  Kelo::editable_graph_points out;
  for (const auto& p : pts) out.push_back(Kelo::editable_graph_point(new Kelo::CKeloEditableGraphPointImpl(p)));
  return out;
}

inline std::vector<Kelo::point_2<double>> positions(const Kelo::editable_graph_points& pts) {
  std::vector<Kelo::point_2<double>> out;
  for (const auto& p : pts) out.push_back(p->point());
  return out;
}

}  // namespace egraph_test
