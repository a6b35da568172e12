#pragma once
// Transverse Mercator by the Gauss-Krueger series to the eighth power of the
// longitude difference, with UTM and the 19 Japan plane rectangular zones.
// Plane points are metres, x east and y north.

#include <vector>

#include "kernel/foundation/value_types.h"
#include "kernel/geo/latlon.h"
#include "kernel/geo/latlon_line.h"
#include "kernel/geo/spheroid.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

class KELOBASE_API CTransverseMercator {
 public:
  // Plane segments are divided so that no piece is longer than this.
  static constexpr double kSplitLength = 20000.0;

  constexpr CTransverseMercator() = default;
  constexpr CTransverseMercator(const CSpheroid& spheroid, const latlon& origin, double k0,
                                const point_2<double>& offset)
      : m_spheroid(&spheroid), m_origin(origin), m_k0(k0), m_offset(offset) {}

  void Init(const CSpheroid& spheroid, const latlon& origin, double k0, const point_2<double>& offset);
  void Clear();

  const CSpheroid* Spheroid() const { return m_spheroid; }
  double ScaleFactor() const { return m_k0; }
  const latlon& Origin() const { return m_origin; }
  const point_2<double>& Offset() const { return m_offset; }
  void SetOrigin(const latlon& origin) { m_origin = origin; }
  void SetOffset(const point_2<double>& offset) { m_offset = offset; }
  void SetFalseEasting(double fe) { m_offset.x = fe; }
  void SetFalseNorthing(double fn) { m_offset.y = fn; }

  // Geodetic to plane; *convergence receives the meridian convergence (radians).
  void bl2xy(const latlon& origin, const latlon& p, point_2<double>& out, double* convergence = nullptr) const;
  void bl2xy(const latlon& p, point_2<double>& out, double* convergence = nullptr) const {
    bl2xy(m_origin, p, out, convergence);
  }
  point_2<double> bl2xy(const latlon& p) const { point_2<double> r; bl2xy(m_origin, p, r); return r; }

  // Plane to geodetic.
  void xy2bl(const latlon& origin, const point_2<double>& xy, latlon& out, double* convergence = nullptr) const;
  void xy2bl(const point_2<double>& xy, latlon& out, double* convergence = nullptr) const {
    xy2bl(m_origin, xy, out, convergence);
  }
  latlon xy2bl(const point_2<double>& xy) const { latlon r; xy2bl(m_origin, xy, r); return r; }

  void bl2xy(const latlon_line_t& line, std::vector<point_2<double>>& out) const;
  void xy2bl(const std::vector<point_2<double>>& points, latlon_line_t& out) const;
  // Corners (x0, y0), (x1, y0), (x1, y1), (x0, y1).
  void xy2bl(const rect_2<double>& rect, latlon out[4]) const;
  void xy2bl(const rect_2<double>& rect, latlon_line_t& out) const;

  double CalcScaleFactor(const point_2<double>& xy, const angle_2<double>& latitude) const;
  double CalcMaxScaleFactor(const std::vector<point_2<double>>& xy, const latlon_line_t& bl) const;

  // Whether the plane rectangle can be shown as a latitude/longitude
  // quadrilateral; out receives the corners converted so far.
  bool CheckValid(const rect_2<double>& rect, latlon out[4]) const;

  // Latitude/longitude points of a plane segment, at most kSplitLength apart.
  void split(latlon_line_t& line, const point_2<double>& from, const point_2<double>& to, bool first_point) const;
  latlon_line_t split(const point_2<double>& from, const point_2<double>& to) const;
  // The rectangle's outline as a ring.
  latlon_line_t split(const rect_2<double>& rect) const;

  bool operator==(const CTransverseMercator& o) const;
  bool operator!=(const CTransverseMercator& o) const { return !(*this == o); }
  // True when exactly one of the two is usable.
  bool operator!=(const CSpheroid& s) const;

 protected:
  const CSpheroid* m_spheroid = nullptr;  // not owned; null when empty
  latlon m_origin;
  double m_k0 = 0.0;
  point_2<double> m_offset{0.0, 0.0};

 private:
  double calc_phi(double phi0, double dy) const;  // footpoint latitude
};

class KELOBASE_API CTmUTM : public CTransverseMercator {
 public:
  CTmUTM(unsigned zone, bool south);
  CTmUTM(const latlon& origin, bool south);

  bool Init(unsigned zone, bool south);
  void Init(const latlon& origin, bool south);

  static latlon GetOrigin(unsigned zone);
  static bool GetOrigin(unsigned zone, latlon& out);
  static unsigned NearestZone(const latlon& p);
  static latlon NearestOrigin(const latlon& p);
};

class KELOBASE_API CTmJPRCS : public CTransverseMercator {
 public:
  CTmJPRCS(const CSpheroid& spheroid, unsigned zone);
  CTmJPRCS(const CSpheroid& spheroid, const latlon& origin);

  bool Init(const CSpheroid& spheroid, unsigned zone);
  void Init(const CSpheroid& spheroid, const latlon& origin);

  static latlon GetOrigin(unsigned zone);
  static bool GetOrigin(unsigned zone, latlon& out);
};

class KELOBASE_API CTmJGD : public CTransverseMercator {
 public:
  explicit CTmJGD(unsigned zone);
  explicit CTmJGD(const latlon& origin);

  bool Init(unsigned zone);
  void Init(const latlon& origin);

  static latlon ToTKY(const latlon& jgd);
  static void ToTKY(const latlon& jgd, latlon& tokyo);
};

class KELOBASE_API CTmTKY : public CTransverseMercator {
 public:
  explicit CTmTKY(unsigned zone);
  explicit CTmTKY(const latlon& origin);

  bool Init(unsigned zone);
  void Init(const latlon& origin);

  static latlon ToJGD(const latlon& tokyo);
  static void ToJGD(const latlon& tokyo, latlon& jgd);
};

// A projection that carries its own copy of the spheroid.
class KELOBASE_API CTmGeneric : public CTransverseMercator {
 public:
  CTmGeneric() = default;
  CTmGeneric(const CSpheroid& spheroid, const latlon& origin, double k0, const point_2<double>& offset);
  CTmGeneric(const CTmGeneric& o);
  CTmGeneric& operator=(const CTmGeneric& o);

 private:
  CSpheroid m_own;
};

// Conversions by zone number on process-wide projections; the zone origin is
// passed per call, so they are safe on any thread.
#define KELO_TM_FRONT_END                                                                                     \
  KELOBASE_API bool origin(unsigned zone, latlon& out);                                                       \
  KELOBASE_API bool bl2xy(unsigned zone, const latlon& p, point_2<double>& out, double* convergence = nullptr); \
  KELOBASE_API bool xy2bl(unsigned zone, const point_2<double>& xy, latlon& out, double* convergence = nullptr); \
  KELOBASE_API void _bl2xy(const latlon& origin, const latlon& p, point_2<double>& out,                       \
                           double* convergence = nullptr);                                                    \
  KELOBASE_API void _xy2bl(const latlon& origin, const point_2<double>& xy, latlon& out,                      \
                           double* convergence = nullptr);                                                    \
  KELOBASE_API bool bl2xy(unsigned zone, const latlon_line_t& line, std::vector<point_2<double>>& out);       \
  KELOBASE_API bool xy2bl(unsigned zone, const std::vector<point_2<double>>& points, latlon_line_t& out);     \
  KELOBASE_API void _bl2xy(const latlon& origin, const latlon_line_t& line, std::vector<point_2<double>>& out); \
  KELOBASE_API void _xy2bl(const latlon& origin, const std::vector<point_2<double>>& points, latlon_line_t& out); \
  KELOBASE_API double calc_scale_factor(const latlon& p, const point_2<double>& xy);                          \
  KELOBASE_API double calc_max_scale_factor(const std::vector<point_2<double>>& xy, const latlon_line_t& bl);

namespace UTM {
KELO_TM_FRONT_END
}  // namespace UTM

namespace JGD {
KELO_TM_FRONT_END
KELOBASE_API void _to_tky(const latlon& jgd, latlon& tokyo);
}  // namespace JGD

namespace TKY {
KELO_TM_FRONT_END
KELOBASE_API void _to_jgd(const latlon& tokyo, latlon& jgd);
}  // namespace TKY

#undef KELO_TM_FRONT_END

}  // namespace Kelo
