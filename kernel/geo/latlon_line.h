#pragma once
// The polyline and polygon ring of the whole system: a growable array of
// latitude/longitude points. Whether it is open or closed is not stored; a
// ring does not repeat its first vertex.

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "kernel/geo/latlon.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

class KELOBASE_API latlon_line_t : public std::vector<latlon> {
 public:
  latlon_line_t() = default;
  latlon_line_t(const latlon* first, const latlon* last) : std::vector<latlon>(first, last) {}
  latlon_line_t(std::size_t n, const latlon& p) : std::vector<latlon>(n, p) {}
  latlon_line_t(std::initializer_list<latlon> points) : std::vector<latlon>(points) {}
};

}  // namespace Kelo
