/*
 * Finds where transverse lines cross a river line and uses the crossings to convert between
 * positions on the line and river distances. Crossings are computed in the plane, on a projected
 * polyline that must match the lat/lon line vertex for vertex. InterpolateCrossSection and
 * InterpolateCrossSectionsAlongLine are inverse to each other: both share out the geodetic length
 * between two neighbouring crossings in proportion to their distances. IntersectTransverseLines
 * instead works with plane lengths along the two banks to generate sections between two given
 * ones.
 */
#include "calc/geometry/river_lines.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "kernel/geo/spheroid.h"

namespace {

int ModeOfKind(int kind) { return kind == 1 ? -1 : kind == 2 ? 1 : 0; }

double GeodeticTo(const Kelo::latlon_line_t& line, const Kelo::latlon_position& p) {
  return Kelo::CSpheroid::GRS80().GeodeticDistance(line, p, false);
}

// advance() shares a segment's geodetic length out linearly over its
// fraction, while a fraction's point is linear in latitude and longitude; the
// two differ by millimetres on long segments. A few Newton steps on the
// fraction make the length to the result the length asked for, so that a
// river distance and the position found for it agree both ways.
void AdvanceExactly(const Kelo::latlon_line_t& line, Kelo::latlon_position& pos, double move) {
  const Kelo::CSpheroid& grs80 = Kelo::CSpheroid::GRS80();
  // Must be taken before advance() changes pos, since the corrections below measure against it.
  const double target = GeodeticTo(line, pos) + move;
  if (!line.advance(pos, move, grs80)) return;  // stopped at an end
  if (pos.index + 1 >= line.size()) return;
  const double segment = grs80.GeodeticDistance(line[pos.index], line[pos.index + 1]);
  if (!(segment > 0)) return;
  for (int k = 0; k < 3; ++k) {
    const double miss = target - GeodeticTo(line, pos);
    if (std::fabs(miss) < 1e-5) break;
    // The miss becomes a share of the segment: 0.5 short on a segment of 1000 adds 0.0005. The
    // clamp keeps the position on this segment, as the index is not changed here.
    pos.fraction = std::clamp(pos.fraction + miss / segment, 0.0, 1.0);
  }
}

}  // namespace

void ProjectLine(const Projection::IProjection& projection, const Kelo::latlon_line_t& line,
                 std::vector<PlanePoint>& out) {
  out.resize(line.size());
  for (size_t k = 0; k < line.size(); ++k) out[k] = projection.ToXY(line[k]);
}

bool IntersectLineWithPolyline(const Projection::IProjection& projection, const std::vector<PlanePoint>& polyline,
                               const Kelo::latlon_line_t& line, const Kelo::latlon& left, const Kelo::latlon& right,
                               int mode, VelLineCrossing& out) {
  out.length = 0;
  // hitIndex is found on the polyline but also indexes line, so the two need equal vertex counts.
  if (polyline.size() < 2 || line.size() != polyline.size()) return false;
  const PlanePoint l = projection.ToXY(left), r = projection.ToXY(right);
  const size_t last = polyline.size() - 2;
  bool found = false;
  size_t hitIndex = 0;
  PlanePoint hit{};
  double hitLength = 0, hitDist = 0, before = 0;
  for (size_t k = 0; k + 1 < polyline.size(); ++k) {
    const PlanePoint& p0 = polyline[k];
    const PlanePoint& p1 = polyline[k + 1];
    PlanePoint c;
    bool isHit = SegmentIntersection(l, r, p0, p1, c);
    // The half-open rule leaves a crossing at a vertex to the next segment, and the last vertex
    // has none. Both ends of the polyline therefore also count when they lie within 0.1 plane
    // units of the transverse line; c is then the nearest point on that line, not the vertex
    // itself.
    if (!isHit && k == 0) isHit = NearestPointOnSegment(l, r, polyline.front(), c) <= 0.1;
    if (!isHit && k == last) isHit = NearestPointOnSegment(l, r, polyline.back(), c) <= 0.1;
    if (isHit) {
      const double d = mode < 0 ? PlaneDistance(l, c) : mode > 0 ? PlaneDistance(r, c) : 0;
      // The strict comparison keeps the earlier crossing when two are equally near.
      if (!found || d < hitDist) {
        found = true;
        hitIndex = k;
        hit = c;
        hitDist = d;
        hitLength = before + PlaneDistance(p0, c);
      }
      if (mode == 0) break;
    }
    before += PlaneDistance(p0, p1);
  }
  if (!found) return false;
  out.point = projection.ToLatLon(hit);
  out.position.init(hitIndex, line[hitIndex], line[hitIndex + 1], out.point);
  out.length = hitLength;
  return true;
}

// The bank lengths, and the margins by which a and b reach beyond each bank, are interpolated
// linearly in distance. With a at 100, b at 200 and d = 125, s is 0.25, so left lengths 40 and 80
// give 50. New sections are appended to out, which is not cleared. Crossings already found stay
// written in a and b when a later one is missed.
int IntersectTransverseLines(const Projection::IProjection& projection, const Kelo::latlon_line_t& leftLine,
                             const Kelo::latlon_line_t& rightLine, VelSectionRecord& a, VelSectionRecord& b,
                             double start, double end, double step, std::vector<VelSectionRecord>& out) {
  std::vector<PlanePoint> lp, rp;
  ProjectLine(projection, leftLine, lp);
  ProjectLine(projection, rightLine, rp);
  struct Bank {
    const std::vector<PlanePoint>& plane;
    const Kelo::latlon_line_t& line;
    int mode;
  };
  auto cross = [&](VelSectionRecord& s, bool leftSide) {
    const Bank bank = leftSide ? Bank{lp, leftLine, -1} : Bank{rp, rightLine, 1};
    VelLineCrossing c;
    if (!IntersectLineWithPolyline(projection, bank.plane, bank.line, s.leftEnd, s.rightEnd, bank.mode, c))
      return false;
    (leftSide ? s.leftLength : s.rightLength) = c.length;
    (leftSide ? s.leftBank : s.rightBank) = c.point;
    return true;
  };
  if (!cross(a, true)) return 6;
  if (!cross(a, false)) return 10;
  if (!cross(b, true)) return 5;
  if (!cross(b, false)) return 9;
  const double mA = PlaneDistance(projection.ToXY(a.leftEnd), projection.ToXY(a.leftBank));
  const double wA = PlaneDistance(projection.ToXY(a.rightEnd), projection.ToXY(a.rightBank));
  const double mB = PlaneDistance(projection.ToXY(b.leftEnd), projection.ToXY(b.leftBank));
  const double wB = PlaneDistance(projection.ToXY(b.rightEnd), projection.ToXY(b.rightBank));
  const double span = b.distance - a.distance;
  if (!(step > 0) || span == 0) return 0;
  for (double d = start; d < end; d += step) {
    const double s = (d - a.distance) / span;
    VelSectionRecord rec;
    rec.distance = d;
    rec.leftLength = a.leftLength + s * (b.leftLength - a.leftLength);
    rec.rightLength = a.rightLength + s * (b.rightLength - a.rightLength);
    PlanePoint L{}, R{};
    PointAlongPolyline(lp, L, rec.leftLength);
    PointAlongPolyline(rp, R, rec.rightLength);
    // Unit vector from left to right bank, along which the ends are pushed outwards by the
    // margins. If both bank points coincide it stays zero, and the ends fall on the bank points.
    PlanePoint u{R.x - L.x, R.y - L.y};
    const double len = std::hypot(u.x, u.y);
    if (len != 0) u = {u.x / len, u.y / len};
    const double m = mA + s * (mB - mA), w = wA + s * (wB - wA);
    rec.leftEnd = projection.ToLatLon({L.x - m * u.x, L.y - m * u.y});
    rec.rightEnd = projection.ToLatLon({R.x + w * u.x, R.y + w * u.y});
    rec.leftBank = projection.ToLatLon(L);
    rec.rightBank = projection.ToLatLon(R);
    out.push_back(rec);
  }
  return 0;
}

double InterpolateCrossSection(const CVelTransverseLineList& lines, const Projection::IProjection& projection,
                               const std::vector<PlanePoint>& polyline, const Kelo::latlon_line_t& line, int kind,
                               Kelo::latlon_position position) {
  // The last vertex is rewritten as the end of the last segment, the one a crossing there is found
  // on: with five points, (4, 0) becomes (3, 1).
  if (line.size() >= 2 && position.index == line.size() - 1 && position.fraction == 0)
    position = {line.size() - 2, 1.0};
  const double g = GeodeticTo(line, position);
  if (!projection.IsValid() || lines.empty()) return g;
  struct Found {
    Kelo::latlon_position pos;
    double distance;
  };
  std::optional<Found> before, after;
  for (const CVelTransverseLinePtr& t : lines) {
    if (!t) continue;
    VelLineCrossing c;
    if (!IntersectLineWithPolyline(projection, polyline, line, t->Data().left, t->Data().right, ModeOfKind(kind), c))
      continue;
    // Neighbours are chosen by position on the line, so the order of the list does not matter
    // here. A crossing exactly at the position counts as after.
    if (c.position < position) {
      if (!before || before->pos < c.position) before = Found{c.position, t->Data().distance};
    } else if (!after || c.position < after->pos) {
      after = Found{c.position, t->Data().distance};
    }
  }
  if (before && after) {
    const double gb = GeodeticTo(line, before->pos), ga = GeodeticTo(line, after->pos);
    // Both crossings at one place of the line (a repeated vertex): no span to
    // share out, so the position takes the earlier section's distance.
    if (ga == gb) return before->distance;
    // With crossings at lengths 1000 and 3000 and distances 50 and 60, a position at 1500 gets
    // 52.5.
    return before->distance + (after->distance - before->distance) * (g - gb) / (ga - gb);
  }
  // With a neighbour on one side only, distance runs on one for one with geodetic length from that
  // crossing.
  if (before) return before->distance + g - GeodeticTo(line, before->pos);
  if (after) return after->distance + g - GeodeticTo(line, after->pos);
  return g;
}

bool InterpolateCrossSectionsAlongLine(const CVelTransverseLineList& lines, const Projection::IProjection& projection,
                                       const Kelo::latlon_line_t& line, double x, int kind,
                                       Kelo::latlon_position& out) {
  if (line.empty()) return false;
  out = {0, 0.0};
  if (line.size() == 1) return true;
  const Kelo::CSpheroid& grs80 = Kelo::CSpheroid::GRS80();
  if (!projection.IsValid()) {
    line.advance(out, x, grs80);
    return true;
  }
  // ib becomes the section with the greatest distance below x, ia the one with the smallest
  // distance at or above it.
  int64_t ib = -1, ia = -1;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (!lines[k]) continue;
    const double d = lines[k]->Data().distance;
    if (d < x) {
      if (ib < 0 || d > lines[ib]->Data().distance) ib = int64_t(k);
    } else if (ia < 0 || d < lines[ia]->Data().distance) {
      ia = int64_t(k);
    }
  }
  std::vector<PlanePoint> polyline;
  ProjectLine(projection, line, polyline);
  const int mode = ModeOfKind(kind);
  auto crossing = [&](int64_t k, Kelo::latlon_position& pos) {
    if (!lines[k]) return false;
    VelLineCrossing c;
    if (!IntersectLineWithPolyline(projection, polyline, line, lines[k]->Data().left, lines[k]->Data().right, mode, c))
      return false;
    pos = c.position;
    return true;
  };
  Kelo::latlon_position pa, pb;
  bool hasA = false, hasB = false;
  double da = 0, db = 0;
  // A section that misses this line is passed over for the next one up the list, and for the next
  // one down in the ib search. This leads away from x only if the list is in order of distance.
  if (ia >= 0)
    for (int64_t k = ia; k < int64_t(lines.size()) && !hasA; ++k)
      if (crossing(k, pa)) hasA = true, da = lines[k]->Data().distance;
  if (ib >= 0)
    for (int64_t k = ib; k >= 0 && !hasB; --k)
      if (crossing(k, pb)) hasB = true, db = lines[k]->Data().distance;
  double move = x;
  if (hasA && hasB) {
    out = pb;
    // The reverse of the example in InterpolateCrossSection: x = 52.5 between 50 and 60 moves 500
    // of the 2000 between the crossings. Equal distances leave no span to divide by, so the result
    // stays at pb.
    move = da != db ? (GeodeticTo(line, pa) - GeodeticTo(line, pb)) * (x - db) / (da - db) : 0.0;
  } else if (hasB) {
    out = pb;
    move = x - db;
  } else if (hasA) {
    out = pa;
    move = x - da;
  }
  // With no crossing at all, out is still the line's start and move is x itself. A NaN or infinite
  // move leaves out where it is, and the call still returns true.
  if (std::isfinite(move)) AdvanceExactly(line, out, move);
  return true;
}
