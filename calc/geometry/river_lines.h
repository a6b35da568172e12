#pragma once
// River line geometry: where transverse lines cross a river's lines, the
// cross sections generated between two given ones, and the conversion
// between a position on a river line and the river's distance coordinate.
#include <cstdint>
#include <vector>

#include "calc/conditions/projection.h"
#include "calc/conditions/transverse_line.h"
#include "calc/geometry/plane_primitives.h"
#include "kernel/geo/latlon_line.h"

// The plane polyline of a lat/lon line.
void ProjectLine(const Projection::IProjection& projection, const Kelo::latlon_line_t& line,
                 std::vector<PlanePoint>& out);

struct VelLineCrossing {
  Kelo::latlon point;
  Kelo::latlon_position position;
  double length = 0;  // plane length along the polyline to the crossing
};

// Mode 0: the first crossing; -1: the one nearest the left end; +1: nearest
// the right end. The polyline is the projected line.
bool IntersectLineWithPolyline(const Projection::IProjection& projection, const std::vector<PlanePoint>& polyline,
                               const Kelo::latlon_line_t& line, const Kelo::latlon& left, const Kelo::latlon& right,
                               int mode, VelLineCrossing& out);

struct VelSectionRecord {
  double distance = 0;
  double leftLength = 0;
  double rightLength = 0;
  Kelo::latlon leftEnd, rightEnd, leftBank, rightBank;
};

// Sections at start, start + step, ... below end between a and b (which get
// their bank lengths and points). 0, or the code of the first miss: 6 or 10
// for a missing the left or right line, 5 or 9 for b.
int IntersectTransverseLines(const Projection::IProjection& projection, const Kelo::latlon_line_t& leftLine,
                             const Kelo::latlon_line_t& rightLine, VelSectionRecord& a, VelSectionRecord& b,
                             double start, double end, double step, std::vector<VelSectionRecord>& out);

// Line kind: 0 centre line, 1 left bank, 2 right bank.
double InterpolateCrossSection(const CVelTransverseLineList& lines, const Projection::IProjection& projection,
                               const std::vector<PlanePoint>& polyline, const Kelo::latlon_line_t& line, int kind,
                               Kelo::latlon_position position);
bool InterpolateCrossSectionsAlongLine(const CVelTransverseLineList& lines, const Projection::IProjection& projection,
                                       const Kelo::latlon_line_t& line, double distance, int kind,
                                       Kelo::latlon_position& out);
