// The mesh projections (see projection.h).
#include "calc/conditions/projection.h"

#include <numbers>

#include "kernel/geo/spheroid.h"

namespace Projection {

namespace {
// Maps latitude/longitude in radians to plane metres for a local grid, and picks between that grid
// and UTM. The CLatLon constructor measures two short geodesics at the origin and keeps two scale
// factors, which every later conversion in the class shares.
constexpr double kThirtySeconds = 0.0001454441043328608;     // 30 arc-seconds in radians
constexpr double kFortyFiveSeconds = 0.0002181661564992912;  // 45 arc-seconds in radians
constexpr double kRadToDeg = 180.0 / std::numbers::pi;
constexpr double kDegToRad = 0.017453292519943295;
}  // namespace

CLatLon::CLatLon(const latlon& origin) : m_origin(origin) {
  const Kelo::CSpheroid& grs80 = Kelo::CSpheroid::GRS80();
  // A 30 arc-second step times 120 spans one degree, and kRadToDeg scales that to a radian; the
  // longitude line does the same with 45 arc-seconds times 80.
  m_mLat = grs80.GeodeticDistance(origin, latlon(origin.lat + kThirtySeconds, origin.lon)) * 120 * kRadToDeg;
  m_mLon = grs80.GeodeticDistance(origin, latlon(origin.lat, origin.lon + kFortyFiveSeconds)) * 80 * kRadToDeg;
}

PlanePoint CLatLon::ToXY(const latlon& p) const {
  return {(p.lon - m_origin.lon) * m_mLon, (p.lat - m_origin.lat) * m_mLat};
}

latlon CLatLon::ToLatLon(const PlanePoint& p) const { return latlon(p.y / m_mLat + m_origin.lat, p.x / m_mLon + m_origin.lon); }

// For example, size.y 500 gives half the length of 30 arc-seconds of latitude at the origin.
PlanePoint CLatLon::ToPlaneSize(const PlanePoint& size) const {
  // A size of 1000 is one grid square: 45 arc-seconds east, 30 north.
  return {m_mLon * (std::numbers::pi / 180) / 80 / 1000 * size.x, m_mLat * (std::numbers::pi / 180) / 120 / 1000 * size.y};
}

void CLatLon::AppendSegment(latlon_line_t& line, const PlanePoint& p0, const PlanePoint& p1, bool includeFirst) const {
  // Pass false when p0 already ends the line, or that point appears twice.
  if (includeFirst) line.push_back(ToLatLon(p0));
  line.push_back(ToLatLon(p1));
}

std::unique_ptr<IProjection> Create(int32_t coordMode, double centerLatitude, bool hasUtmZone, uint32_t utmZone,
                                    const Kelo::latlon_range& range) {
  if (coordMode == 1) return std::make_unique<CLatLon>(latlon(centerLatitude * kDegToRad, 0));
  latlon origin;
  // GetOrigin runs only when a zone is set; if it refuses the number, the range's centre decides.
  if (!hasUtmZone || !Kelo::CTmUTM::GetOrigin(utmZone, origin)) origin = Kelo::CTmUTM::NearestOrigin(range.center());
  return std::make_unique<CUtm>(origin);
}

}  // namespace Projection
