#pragma once
// The reference ellipsoid: radii of curvature, meridian arc, earth-centred
// coordinates, geodesic distances and areas. Two process-wide instances,
// GRS80 (JGD2000, every latitude/longitude of the system) and Bessel 1841
// (the Tokyo datum).

#include <cmath>
#include <cstddef>

#include "kernel/foundation/value_types.h"
#include "kernel/geo/constexpr_sqrt.h"
#include "kernel/geo/latlon.h"
#include "kernel/geo/latlon_line.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

class KELOBASE_API CSpheroid {
 public:
  constexpr CSpheroid() = default;
  constexpr CSpheroid(double a, double inverse_flattening) { Init(a, inverse_flattening); }

  // Stores the two defining constants and derives everything else, the
  // meridian arc coefficients included, so conversions use stored values only.
  constexpr void Init(double a, double inverse_flattening) {
    m_a = a;
    m_rf = inverse_flattening;
    m_f = 1.0 / inverse_flattening;
    m_b = a * (1.0 - m_f);
    m_c = a * a / m_b;
    m_e2 = 2.0 * m_f - m_f * m_f;
    m_ep2 = m_e2 / (1.0 - m_e2);
    m_1_e2 = 1.0 - m_e2;
    m_e = constexpr_sqrt(m_e2);
    m_ep = constexpr_sqrt(m_ep2);
    InitArcCoefficients();
  }

  constexpr explicit operator bool() const { return m_rf > 0.0; }
  friend constexpr bool operator==(const CSpheroid& x, const CSpheroid& y) { return x.m_a == y.m_a && x.m_rf == y.m_rf; }
  friend constexpr bool operator!=(const CSpheroid& x, const CSpheroid& y) { return !(x == y); }

  static constexpr const CSpheroid& GRS80() { return m_GRS80; }
  static constexpr const CSpheroid& Bessel() { return m_Bessel; }

  // Defining and derived constants.
  constexpr double a() const { return m_a; }
  constexpr double b() const { return m_b; }
  constexpr double c() const { return m_c; }
  constexpr double f() const { return m_f; }
  constexpr double inverse_flattening() const { return m_rf; }
  constexpr double e() const { return m_e; }
  constexpr double ep() const { return m_ep; }
  constexpr double e2() const { return m_e2; }
  constexpr double ep2() const { return m_ep2; }
  constexpr double one_minus_e2() const { return m_1_e2; }
  constexpr double arc_coefficient(int i) const { return m_A[i]; }

  // Auxiliary quantities at latitude phi (radians).
  double calc_W2(double phi) const { double s = std::sin(phi); return 1.0 - m_e2 * s * s; }
  double calc_W(double phi) const { return std::sqrt(calc_W2(phi)); }
  double calc_V2(double phi) const { double c = std::cos(phi); return 1.0 + m_ep2 * c * c; }
  double calc_V(double phi) const { return std::sqrt(calc_V2(phi)); }
  double calc_M(double phi) const { double v = calc_V(phi); return m_c / (v * v * v); }
  double calc_N(double phi) const { return m_a / calc_W(phi); }
  double calc_R(double phi) const { return m_b / calc_W2(phi); }
  // Meridian arc from the equator to phi.
  double calc_S(double phi) const { return calc_S(phi, std::sin(phi), std::cos(phi)); }
  // The same for callers that hold sin(phi) and cos(phi) already. The sines
  // of 2k phi are the imaginary parts of the powers of exp(2i phi), formed by
  // squaring so that the chain of dependent products stays short.
  double calc_S(double phi, double sin_phi, double cos_phi) const {
    const double r1 = (cos_phi - sin_phi) * (cos_phi + sin_phi), i1 = 2.0 * sin_phi * cos_phi;
    const double r2 = r1 * r1 - i1 * i1, i2 = 2.0 * r1 * i1;
    const double r3 = r2 * r1 - i2 * i1, i3 = r2 * i1 + i2 * r1;
    const double r4 = r2 * r2 - i2 * i2, i4 = 2.0 * r2 * i2;
    const double i5 = r4 * i1 + i4 * r1;
    const double i6 = r4 * i2 + i4 * r2;
    const double i7 = r4 * i3 + i4 * r3;
    const double i8 = 2.0 * r4 * i4;
    const double low = m_A[1] * i1 + m_A[2] * i2 + m_A[3] * i3 + m_A[4] * i4;
    const double high = m_A[5] * i5 + m_A[6] * i6 + m_A[7] * i7 + m_A[8] * i8;
    return m_A[0] * phi + (low + high);
  }

  void bla2xyz(const latlonalt& bla, point_3<double>& xyz) const;
  void xyz2bla(const point_3<double>& xyz, latlonalt& bla) const;

  double GeodeticDistance(const latlon& p1, const latlon& p2) const;
  double GeodeticDistance(const latlon* points, std::size_t n) const;
  double GeodeticDistance(const latlon_line_t& line) const;
  double GeodeticDistance(const latlon_line_t& line, const latlon_position& from, const latlon_position& to,
                          bool closed) const;
  double GeodeticDistance(const latlon_line_t& line, const latlon_position& to, bool closed) const;
  // Area of the polygon through a local transverse Mercator; *distorted tells
  // whether a vertex lies where the scale factor exceeds 1.0002.
  double GeodeticArea(const latlon_line_t& polygon, bool* distorted) const;
  // Spherical azimuth, radians clockwise from north in (-pi, pi].
  static double CalcAzimuthSimple(const latlon& from, const latlon& to);

  // Approximate linear conversion between the Tokyo datum and JGD2000.
  static latlon bsl2grs(const latlon& tokyo);
  static void bsl2grs(const latlon& tokyo, latlon& jgd);
  static latlon grs2bsl(const latlon& jgd);
  static void grs2bsl(const latlon& jgd, latlon& tokyo);

 private:
  constexpr void InitArcCoefficients() {
    const double e1 = m_e2, e2 = e1 * e1, e3 = e2 * e1, e4 = e3 * e1, e5 = e4 * e1, e6 = e5 * e1, e7 = e6 * e1,
                 e8 = e7 * e1;
    const double k = m_a * (1.0 - m_e2);
    m_A[0] = k * (1.0 + 3.0 / 4.0 * e1 + 45.0 / 64.0 * e2 + 175.0 / 256.0 * e3 + 11025.0 / 16384.0 * e4 +
                  43659.0 / 65536.0 * e5 + 693693.0 / 1048576.0 * e6 + 19324305.0 / 29360128.0 * e7 +
                  4927697775.0 / 7516192768.0 * e8);
    m_A[1] = -k / 2.0 *
             (3.0 / 4.0 * e1 + 15.0 / 16.0 * e2 + 525.0 / 512.0 * e3 + 2205.0 / 2048.0 * e4 + 72765.0 / 65536.0 * e5 +
              297297.0 / 262144.0 * e6 + 135270135.0 / 117440512.0 * e7 + 547521975.0 / 469762048.0 * e8);
    m_A[2] = k / 4.0 *
             (15.0 / 64.0 * e2 + 105.0 / 256.0 * e3 + 2205.0 / 4096.0 * e4 + 10395.0 / 16384.0 * e5 +
              1486485.0 / 2097152.0 * e6 + 45090045.0 / 58720256.0 * e7 + 766530765.0 / 939524096.0 * e8);
    m_A[3] = -k / 6.0 *
             (35.0 / 512.0 * e3 + 315.0 / 2048.0 * e4 + 31185.0 / 131072.0 * e5 + 165165.0 / 524288.0 * e6 +
              45090045.0 / 117440512.0 * e7 + 209053845.0 / 469762048.0 * e8);
    m_A[4] = k / 8.0 *
             (315.0 / 16384.0 * e4 + 3465.0 / 65536.0 * e5 + 99099.0 / 1048576.0 * e6 + 4099095.0 / 29360128.0 * e7 +
              348423075.0 / 1879048192.0 * e8);
    m_A[5] = -k / 10.0 *
             (693.0 / 131072.0 * e5 + 9009.0 / 524288.0 * e6 + 4099095.0 / 117440512.0 * e7 +
              26801775.0 / 469762048.0 * e8);
    m_A[6] = k / 12.0 * (3003.0 / 2097152.0 * e6 + 315315.0 / 58720256.0 * e7 + 11486475.0 / 939524096.0 * e8);
    m_A[7] = -k / 14.0 * (45045.0 / 117440512.0 * e7 + 765765.0 / 469762048.0 * e8);
    m_A[8] = k / 16.0 * (765765.0 / 7516192768.0 * e8);
  }

  double m_a = 0.0;     // semi-major axis, metres
  double m_b = 0.0;     // semi-minor axis
  double m_c = 0.0;     // polar radius of curvature a^2/b
  double m_f = 0.0;     // flattening
  double m_rf = 0.0;    // inverse flattening as given
  double m_e = 0.0;     // first eccentricity
  double m_ep = 0.0;    // second eccentricity
  double m_e2 = 0.0;    // e^2
  double m_ep2 = 0.0;   // e'^2
  double m_1_e2 = 0.0;  // 1 - e^2
  double m_A[9] = {};   // meridian arc series

  static const CSpheroid m_GRS80;
  static const CSpheroid m_Bessel;
};

namespace GRS80 {
KELOBASE_API void bla2xyz(const latlonalt& bla, point_3<double>& xyz);
KELOBASE_API void xyz2bla(const point_3<double>& xyz, latlonalt& bla);
KELOBASE_API double geodetic_distance(const latlon& p1, const latlon& p2);
KELOBASE_API double geodetic_distance(const latlon* points, std::size_t n);
KELOBASE_API double geodetic_distance(const latlon_line_t& line);
KELOBASE_API double geodetic_distance(const latlon_line_t& line, const latlon_position& from,
                                      const latlon_position& to, bool closed);
KELOBASE_API double geodetic_area(const latlon_line_t& polygon, bool* distorted);
}  // namespace GRS80

namespace BESSEL {
KELOBASE_API void bla2xyz(const latlonalt& bla, point_3<double>& xyz);
KELOBASE_API void xyz2bla(const point_3<double>& xyz, latlonalt& bla);
KELOBASE_API double geodetic_distance(const latlon& p1, const latlon& p2);
KELOBASE_API double geodetic_distance(const latlon* points, std::size_t n);
KELOBASE_API double geodetic_distance(const latlon_line_t& line);
KELOBASE_API double geodetic_distance(const latlon_line_t& line, const latlon_position& from,
                                      const latlon_position& to, bool closed);
}  // namespace BESSEL

}  // namespace Kelo
