#pragma once
// A projection for geometry tests: latitude is y and longitude x, unchanged,
// so test shapes can be written straight in plane units.
#include "calc/conditions/projection.h"

class TestPlaneProjection : public Projection::IProjection {
 public:
  Projection::PlanePoint ToXY(const Kelo::latlon& p) const override { return {p.lon, p.lat}; }
  Kelo::latlon ToLatLon(const Projection::PlanePoint& p) const override { return {p.y, p.x}; }
  Kelo::latlon GetOrigin() const override { return {}; }
  int GetType() const override { return 1; }
  Projection::PlanePoint ToPlaneSize(const Projection::PlanePoint& s) const override { return s; }
  bool IsValid() const override { return true; }
  void AppendSegment(Kelo::latlon_line_t& line, const Projection::PlanePoint& p0, const Projection::PlanePoint& p1,
                     bool includeFirst) const override {
    if (includeFirst) line.push_back(ToLatLon(p0));
    line.push_back(ToLatLon(p1));
  }
};

// (x, y) plane points as a latitude/longitude line of the test projection.
inline Kelo::latlon_line_t PlaneLine(std::initializer_list<Projection::PlanePoint> points) {
  Kelo::latlon_line_t line;
  for (const auto& p : points) line.push_back({p.y, p.x});
  return line;
}
