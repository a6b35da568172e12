#pragma once
// Plane vectors and polylines, the companions of point_2.
#include <vector>

#include "kernel/foundation/value_types.h"

namespace Kelo {

template <class T>
struct vector_2 {
  T x;
  T y;
};

// An open polyline: its vertices in drawing order.
template <class P>
using polyline_2 = std::vector<P>;

}  // namespace Kelo
