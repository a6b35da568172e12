#pragma once
// The mesh projections of a calculation: UTM, or a local latitude/longitude
// grid whose unit is a fraction of the regional grid square (30 arc-seconds
// of latitude by 45 of longitude). Plane points are x east, y north.
#include <cstdint>
#include <memory>

#include "kernel/geo/geo_types.h"
#include "kernel/geo/latlon.h"
#include "kernel/geo/latlon_line.h"
#include "kernel/geo/transverse_mercator.h"

namespace Projection {

using Kelo::latlon;
using Kelo::latlon_line_t;
using PlanePoint = Kelo::point_2<double>;

class IProjection {
 public:
  virtual ~IProjection() = default;
  virtual PlanePoint ToXY(const latlon& p) const = 0;
  virtual latlon ToLatLon(const PlanePoint& p) const = 0;
  virtual latlon GetOrigin() const = 0;
  // 0 UTM, 1 latitude/longitude grid.
  virtual int GetType() const = 0;
  // A size in the settings' unit to plane units.
  virtual PlanePoint ToPlaneSize(const PlanePoint& size) const = 0;
  virtual bool IsValid() const = 0;
  // Appends the plane segment p0 to p1 as latitude/longitude points.
  virtual void AppendSegment(latlon_line_t& line, const PlanePoint& p0, const PlanePoint& p1, bool includeFirst) const = 0;
};

class CUtm : public Kelo::CTmUTM, public IProjection {
 public:
  // Northern UTM about the given origin (latitude 0 on a central meridian).
  explicit CUtm(const latlon& origin) : Kelo::CTmUTM(origin, false) {}

  PlanePoint ToXY(const latlon& p) const override { return bl2xy(p); }
  latlon ToLatLon(const PlanePoint& p) const override { return xy2bl(p); }
  latlon GetOrigin() const override { return Origin(); }
  int GetType() const override { return 0; }
  PlanePoint ToPlaneSize(const PlanePoint& size) const override { return size; }
  bool IsValid() const override { return Spheroid() != nullptr; }
  void AppendSegment(latlon_line_t& line, const PlanePoint& p0, const PlanePoint& p1, bool includeFirst) const override {
    split(line, p0, p1, includeFirst);
  }
};

class CLatLon : public IProjection {
 public:
  explicit CLatLon(const latlon& origin);

  PlanePoint ToXY(const latlon& p) const override;
  latlon ToLatLon(const PlanePoint& p) const override;
  latlon GetOrigin() const override { return m_origin; }
  int GetType() const override { return 1; }
  PlanePoint ToPlaneSize(const PlanePoint& size) const override;
  bool IsValid() const override { return true; }
  void AppendSegment(latlon_line_t& line, const PlanePoint& p0, const PlanePoint& p1, bool includeFirst) const override;

  double MetresPerRadianLat() const { return m_mLat; }
  double MetresPerRadianLon() const { return m_mLon; }

 private:
  latlon m_origin;
  double m_mLat;  // metres per radian of latitude at the origin
  double m_mLon;  // metres per radian of longitude at the origin
};

// The projection of a project: coordMode 1 gives the latitude/longitude grid
// about (centerLatitude degrees, 0); otherwise UTM in the zone utmZone when it
// is set and names a zone 1 to 60, else in the zone nearest to the centre of
// the project's range.
std::unique_ptr<IProjection> Create(int32_t coordMode, double centerLatitude, bool hasUtmZone, uint32_t utmZone,
                                    const Kelo::latlon_range& range);

}  // namespace Projection
