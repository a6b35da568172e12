#pragma once
// Plane-coordinate primitives of the river geometry: segment crossings with
// a half-open rule (a segment's start may touch the other line, its end may
// not), nearest points and points along lines.
#include <vector>

#include "calc/geometry/mesh_cells.h"

// The normalised line through two points (not normalised below 1e-10).
inline VelLineEquation LineThroughPoints(const PlanePoint& p0, const PlanePoint& p1) { return {p0, p1}; }
// 0 within 1e-10 of the line, else -1 or +1.
int PointSide(const VelLineEquation& line, const PlanePoint& p);
bool SegmentCrossesLine(const PlanePoint& p0, const PlanePoint& p1, const VelLineEquation& line);
bool SegmentIntersection(const PlanePoint& p0, const PlanePoint& p1, const PlanePoint& q0, const PlanePoint& q1,
                         PlanePoint& out);
// Distance from p to the segment; out the nearest point of the segment.
double NearestPointOnSegment(const PlanePoint& p0, const PlanePoint& p1, const PlanePoint& p, PlanePoint& out);
double PointToSegmentDistance(const PlanePoint& p0, const PlanePoint& p1, const PlanePoint& p);
PlanePoint PointAlongSegment(const PlanePoint& p0, const PlanePoint& p1, double length);
// Nothing is written for an empty polyline.
void PointAlongPolyline(const std::vector<PlanePoint>& points, PlanePoint& out, double length);
double PlaneDistance(const PlanePoint& a, const PlanePoint& b);
