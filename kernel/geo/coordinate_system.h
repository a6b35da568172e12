#pragma once
// Coordinate systems of datasets and exchange files, and the converters
// between them and GRS80 latitude/longitude in radians. Plane points travel
// in a latlon as (northing, easting).

#include <cstdint>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/value_types.h"
#include "kernel/geo/latlon.h"
#include "kernel/geo/transverse_mercator.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

enum CoordinateSystemType : std::int32_t {
  cs_undefined = -1,
  cs_geog_grs = 0,      // GRS80 (JGD2000) latitude/longitude
  cs_geog_bsl = 1,      // Bessel 1841 (Tokyo datum) latitude/longitude
  cs_proj_jpr_jgd = 2,  // Japan plane rectangular zone 1-19, JGD2000
  cs_proj_jpr_tky = 3,  // Japan plane rectangular zone 1-19, Tokyo datum
  cs_proj_utm_n = 4,    // UTM zone 1-60, northern hemisphere
  cs_proj_utm_s = 5,    // UTM zone 1-60, southern hemisphere
};

class KELOBASE_API CoordinateSystem {
 public:
  CoordinateSystemType type = cs_undefined;
  std::uint32_t zone = 0;

  constexpr CoordinateSystem() = default;
  constexpr CoordinateSystem(CoordinateSystemType t, std::uint32_t z) : type(t), zone(z) {}

  explicit operator bool() const;
  bool operator==(const CoordinateSystem& o) const;
  bool operator!=(const CoordinateSystem& o) const { return !(*this == o); }
  bool is_geog() const { return type == cs_geog_grs || type == cs_geog_bsl; }
  bool is_proj() const { return type >= cs_proj_jpr_jgd && type <= cs_proj_utm_s; }
  // Display name: the kernel text of the kind with the zone number in place
  // of its first placeholder.
  CKeloString name() const;
};

class KELOBASE_API CCSConverter {
 public:
  latlon operator()(const latlon& p) const { return (this->*m_conv)(p); }
  // A plane point into GRS80.
  latlon operator()(const point_2<double>& xy) const { return (this->*m_conv)(latlon(xy.y, xy.x)); }
  // A GRS80 position into a plane point.
  point_2<double> to_point2d(const latlon& p) const {
    const latlon r = (this->*m_conv)(p);
    return {r.lon, r.lat};
  }
  bool is_identity() const { return m_conv == &CCSConverter::grs2grs; }

 protected:
  using conversion = latlon (CCSConverter::*)(const latlon&) const;

  CCSConverter() = default;
  CCSConverter(const CoordinateSystem& cs, bool degree, bool from_grs) { init(cs, degree, from_grs); }
  bool init(const CoordinateSystem& cs, bool degree, bool from_grs);

  latlon grs2grs(const latlon& p) const;
  latlon grsdeg2grs(const latlon& p) const;
  latlon grs2grsdeg(const latlon& p) const;
  latlon grs2bsl(const latlon& p) const;
  latlon bsl2grs(const latlon& p) const;
  latlon grs2bsldeg(const latlon& p) const;
  latlon bsldeg2grs(const latlon& p) const;
  latlon grs_bl2xy(const latlon& p) const;
  latlon grs_xy2bl(const latlon& p) const;
  latlon bsl_bl2xy(const latlon& p) const;
  latlon bsl_xy2bl(const latlon& p) const;

  conversion m_conv = &CCSConverter::grs2grs;
  CTransverseMercator m_tm;  // set for the plane kinds
};

// From a coordinate system into GRS80 latitude/longitude.
class KELOBASE_API CCSToGRSConverter : public CCSConverter {
 public:
  CCSToGRSConverter() = default;
  CCSToGRSConverter(const CoordinateSystem& cs, bool degree) : CCSConverter(cs, degree, false) {}
  bool init(const CoordinateSystem& cs, bool degree) { return CCSConverter::init(cs, degree, false); }
};

// From GRS80 latitude/longitude into a coordinate system.
class KELOBASE_API CCSFromGRSConverter : public CCSConverter {
 public:
  CCSFromGRSConverter() = default;
  CCSFromGRSConverter(const CoordinateSystem& cs, bool degree) : CCSConverter(cs, degree, true) {}
  bool init(const CoordinateSystem& cs, bool degree) { return CCSConverter::init(cs, degree, true); }
};

}  // namespace Kelo
