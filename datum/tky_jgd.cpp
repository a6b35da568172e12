// Tokyo datum <-> JGD2000: the grid where it has values, else the
// three-parameter geocentric shift; and the plane forms of one zone.
#include "datum/tky_jgd.h"

#include <limits>

#include "datum/grid_shift.h"
#include "datum/grid_source.h"
#include "kernel/geo/spheroid.h"

namespace Kelo {
namespace datum {
namespace {

// Tokyo datum origin relative to the JGD2000 one, metres.
constexpr double kShiftX = -146.414;
constexpr double kShiftY = 507.337;
constexpr double kShiftZ = 680.507;
// The inverse starts 12" off the JGD2000 position, about the shift near Tokyo.
constexpr double kInverseStart = 5.817764173314432e-05;

void geocentric_shift(const CSpheroid& from, const CSpheroid& to, const latlon& in, double sign, latlon& out) {
  point_3<double> xyz;
  from.bla2xyz(latlonalt(in, 0.0), xyz);
  xyz.x += sign * kShiftX;
  xyz.y += sign * kShiftY;
  xyz.z += sign * kShiftZ;
  latlonalt bla;
  to.xyz2bla(xyz, bla);
  out = latlon(bla.lat, bla.lon);
}

}  // namespace

void tky2jgd_three_parameter(const latlon& tky, latlon& jgd) {
  geocentric_shift(CSpheroid::Bessel(), CSpheroid::GRS80(), tky, 1.0, jgd);
}

void jgd2tky_three_parameter(const latlon& jgd, latlon& tky) {
  geocentric_shift(CSpheroid::GRS80(), CSpheroid::Bessel(), jgd, -1.0, tky);
}

void tky2jgd(const GridTable* grid, const latlon& tky, latlon& jgd, bool shift_only) {
  latlon shift;
  if (!shift_only && grid && grid_shift(*grid, tky, shift)) {
    jgd = latlon(tky.lat + shift.lat, tky.lon + shift.lon);
    return;
  }
  tky2jgd_three_parameter(tky, jgd);
}

void jgd2tky(const GridTable* grid, const latlon& jgd, latlon& tky, bool shift_only) {
  if (!shift_only && grid) {
    latlon guess(jgd.lat - kInverseStart, jgd.lon + kInverseStart);
    latlon shift;
    bool ok = true;
    for (int pass = 0; pass < 2 && ok; ++pass) {
      ok = grid_shift(*grid, guess, shift);
      if (ok) guess = latlon(jgd.lat - shift.lat, jgd.lon - shift.lon);
    }
    if (ok) {
      tky = guess;
      return;
    }
  }
  // Always from the JGD2000 input, never from a partly iterated value.
  jgd2tky_three_parameter(jgd, tky);
}

}  // namespace datum

void tky2jgd(const latlon& tky, latlon& jgd, bool shift_only) {
  datum::tky2jgd(shift_only ? nullptr : datum::process_grid(), tky, jgd, shift_only);
}

void jgd2tky(const latlon& jgd, latlon& tky, bool shift_only) {
  datum::jgd2tky(shift_only ? nullptr : datum::process_grid(), jgd, tky, shift_only);
}

// ---- plane forms -------------------------------------------------------------

CTmTkyJgd::CTmTkyJgd(const latlon& origin) : m_jgd(origin), m_tky(origin) {}

CTmTkyJgd::CTmTkyJgd(unsigned zone) : m_jgd(zone), m_tky(zone) {}

namespace {
constexpr point_2<double> kNoPoint{std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::quiet_NaN()};
}  // namespace

void CTmTkyJgd::tky2jgd(const point_2<double>& tky, point_2<double>& jgd, bool shift_only) const {
  if (!*this) {
    jgd = kNoPoint;
    return;
  }
  latlon b;
  m_tky.xy2bl(tky, b);
  Kelo::tky2jgd(b, b, shift_only);
  m_jgd.bl2xy(b, jgd);
}

void CTmTkyJgd::jgd2tky(const point_2<double>& jgd, point_2<double>& tky, bool shift_only) const {
  if (!*this) {
    tky = kNoPoint;
    return;
  }
  latlon b;
  m_jgd.xy2bl(jgd, b);
  Kelo::jgd2tky(b, b, shift_only);
  m_tky.bl2xy(b, tky);
}

}  // namespace Kelo
