/*
 * Converts positions between GRS80 radians and a chosen coordinate system, and validates, compares
 * and names such systems. Initialising a converter checks the system, then stores one member
 * function for its kind and direction, plus a projection for the plane kinds. Later conversions go
 * straight through that stored function without looking at the system again.
 */
#include "kernel/geo/coordinate_system.h"

#include "kernel/geo/spheroid.h"
#include "kernel/foundation/message_box.h"

namespace Kelo {

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// The zone counts only for the plane kinds: a geographic system is valid with any zone, 0
// included.
bool valid_zone(CoordinateSystemType type, std::uint32_t zone) {
  switch (type) {
    case cs_geog_grs:
    case cs_geog_bsl:
      return true;
    case cs_proj_jpr_jgd:
    case cs_proj_jpr_tky:
      return zone >= 1 && zone <= 19;
    case cs_proj_utm_n:
    case cs_proj_utm_s:
      return zone >= 1 && zone <= 60;
    default:
      return false;
  }
}

// Kernel texts 12 to 18; a text not loaded yet shows its own id name.
CKeloString cs_text(unsigned id) {
  static const char16_t* const names[] = {
      u"coordinateSystemUndefined",  u"coordinateSystemGeogGrs",   u"coordinateSystemGeogBsl",
      u"coordinateSystemProjJprJgd", u"coordinateSystemProjJprTky", u"coordinateSystemProjUtmN",
      u"coordinateSystemProjUtmS",
  };
  return kernel_text(id, names[id - 12]);
}

}  // namespace

CKeloString CoordinateSystem::name() const {
  // Ids follow the enum from 13 up: cs_proj_utm_n is 4, so it gets id 17 and names[5]. A plane
  // kind with its zone out of range falls back to 12, the undefined text.
  const unsigned id = *this ? 13u + static_cast<unsigned>(type) : 12u;
  const CKeloString zone_text = FormatCString(u"%u", zone);
  const char16_t* args[] = {zone_text.GetString()};
  return FormatString(cs_text(id).GetString(), args, 1);
}

CoordinateSystem::operator bool() const { return valid_zone(type, zone); }

bool CoordinateSystem::operator==(const CoordinateSystem& o) const {
  if (type != o.type) return false;
  // Geographic systems with zones 0 and 9 compare equal, because their zone has no meaning.
  return is_proj() ? zone == o.zone : true;
}

// On false the converter keeps its former function and projection, so a fresh one stays the
// identity. The degree flag affects only the geographic kinds.
bool CCSConverter::init(const CoordinateSystem& cs, bool degree, bool from_grs) {
  if (!valid_zone(cs.type, cs.zone)) return false;
  switch (cs.type) {
    case cs_geog_grs:
      if (degree)
        m_conv = from_grs ? &CCSConverter::grs2grsdeg : &CCSConverter::grsdeg2grs;
      else
        m_conv = &CCSConverter::grs2grs;
      break;
    case cs_geog_bsl:
      if (degree)
        m_conv = from_grs ? &CCSConverter::grs2bsldeg : &CCSConverter::bsldeg2grs;
      else
        m_conv = from_grs ? &CCSConverter::grs2bsl : &CCSConverter::bsl2grs;
      break;
    case cs_proj_jpr_jgd:
      m_tm = CTmJGD(cs.zone);
      m_conv = from_grs ? &CCSConverter::grs_bl2xy : &CCSConverter::grs_xy2bl;
      break;
    case cs_proj_jpr_tky:
      m_tm = CTmTKY(cs.zone);
      m_conv = from_grs ? &CCSConverter::bsl_bl2xy : &CCSConverter::bsl_xy2bl;
      break;
    case cs_proj_utm_n:
    case cs_proj_utm_s:
      m_tm = CTmUTM(cs.zone, cs.type == cs_proj_utm_s);
      m_conv = from_grs ? &CCSConverter::grs_bl2xy : &CCSConverter::grs_xy2bl;
      break;
    default:
      return false;
  }
  return true;
}

// Stored for GRS80 in radians in either direction; is_identity tests for this very function.
latlon CCSConverter::grs2grs(const latlon& p) const { return p; }
latlon CCSConverter::grsdeg2grs(const latlon& p) const { return {p.lat * kDegToRad, p.lon * kDegToRad}; }
latlon CCSConverter::grs2grsdeg(const latlon& p) const { return {p.lat * kRadToDeg, p.lon * kRadToDeg}; }
latlon CCSConverter::grs2bsl(const latlon& p) const { return CSpheroid::grs2bsl(p); }
latlon CCSConverter::bsl2grs(const latlon& p) const { return CSpheroid::bsl2grs(p); }

latlon CCSConverter::grs2bsldeg(const latlon& p) const {
  const latlon t = CSpheroid::grs2bsl(p);
  return {t.lat * kRadToDeg, t.lon * kRadToDeg};
}

latlon CCSConverter::bsldeg2grs(const latlon& p) const {
  return CSpheroid::bsl2grs({p.lat * kDegToRad, p.lon * kDegToRad});
}

latlon CCSConverter::grs_bl2xy(const latlon& p) const {
  const point_2<double> xy = m_tm.bl2xy(p);
  return {xy.y, xy.x};
}

latlon CCSConverter::grs_xy2bl(const latlon& p) const { return m_tm.xy2bl(point_2<double>{p.lon, p.lat}); }

latlon CCSConverter::bsl_bl2xy(const latlon& p) const {
  // The shift to Bessel must come before the projection, since m_tm is set up for the Tokyo datum
  // here; bsl_xy2bl undoes both steps in reverse order.
  const point_2<double> xy = m_tm.bl2xy(CSpheroid::grs2bsl(p));
  return {xy.y, xy.x};
}

latlon CCSConverter::bsl_xy2bl(const latlon& p) const {
  return CSpheroid::bsl2grs(m_tm.xy2bl(point_2<double>{p.lon, p.lat}));
}

}  // namespace Kelo
