#pragma once
// Spherical world map projections for small-scale views. Positions are
// latitude/longitude in radians; plane points are drawing units (x right,
// y up) with the origin at the centre of the extent (-w, -h) to (w, h), the
// sphere's radius chosen so that the map fits that extent.

#include "kernel/foundation/value_types.h"
#include "kernel/geo/latlon.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

class KELOBASE_API proj_map {
 public:
  // Forward projection; false when the position cannot be drawn.
  virtual bool bl2xy(const latlon& p, point_2<double>& out) const = 0;
  // Inverse; false when the point lies off the map.
  virtual bool xy2bl(const point_2<double>& xy, latlon& out) const = 0;
  // Whether the segment between two positions crosses an interruption of the
  // map, so that it must not be drawn as one straight piece.
  virtual bool is_interrupted(const latlon& p1, const latlon& p2) const = 0;
  // Full height of the map drawn at the given full width.
  virtual double calc_height(double width) const = 0;
  // Callers hold projections through base pointers; deleting one that way
  // must be defined.
  virtual ~proj_map() = default;

  // A longitude outside [-pi, pi] brought back into it.
  static angle_2<double> adjust_lambda(const angle_2<double>& lambda);

  const rect_2<double>& extent() const { return m_extent; }

 protected:
  proj_map(double w, double h) : m_extent{{-w, -h}, {w, h}} {}
  explicit proj_map(const rect_2<double>& extent) : m_extent(extent) {}
  proj_map(const proj_map&) = default;
  proj_map(proj_map&&) = default;
  proj_map& operator=(const proj_map&) = default;
  proj_map& operator=(proj_map&&) = default;

  // Whether going east from the smaller to the larger longitude passes the
  // meridian opposite lambda0.
  static bool is_lambda_interrupted(const latlon& p1, const latlon& p2, const angle_2<double>& lambda0);

  bool outside(const point_2<double>& p) const {
    return p.x < m_extent.min.x || p.y < m_extent.min.y || p.x > m_extent.max.x || p.y > m_extent.max.y;
  }
  double half_width() const { return m_extent.max.x; }
  double half_height() const { return m_extent.max.y; }

  rect_2<double> m_extent;
};

// Plate carree, x and y scaled separately.
class KELOBASE_API proj_latlon : public proj_map {
 public:
  proj_latlon(double w, double h, const angle_2<double>& lambda0);
  bool bl2xy(const latlon& p, point_2<double>& out) const override;
  bool xy2bl(const point_2<double>& xy, latlon& out) const override;
  bool is_interrupted(const latlon& p1, const latlon& p2) const override;
  double calc_height(double width) const override;

 private:
  double m_lambda0;
};

class KELOBASE_API proj_mercator : public proj_map {
 public:
  proj_mercator(double w, double h, const angle_2<double>& lambda0);
  bool bl2xy(const latlon& p, point_2<double>& out) const override;
  bool xy2bl(const point_2<double>& xy, latlon& out) const override;
  bool is_interrupted(const latlon& p1, const latlon& p2) const override;
  double calc_height(double width) const override;

 protected:
  double m_R;
  double m_lambda0;
};

class KELOBASE_API proj_miller : public proj_mercator {
 public:
  proj_miller(double w, double h, const angle_2<double>& lambda0);
  bool bl2xy(const latlon& p, point_2<double>& out) const override;
  bool xy2bl(const point_2<double>& xy, latlon& out) const override;
  double calc_height(double width) const override;
};

// Azimuthal equidistant around (phi0, lambda0); the inverse accepts points up
// to the angular distance c_max from the centre.
class KELOBASE_API proj_azeq : public proj_map {
 public:
  proj_azeq(double w, double h, const angle_2<double>& phi0, const angle_2<double>& lambda0,
            const angle_2<double>& c_max);
  bool bl2xy(const latlon& p, point_2<double>& out) const override { return bl2xy(p, out, false); }
  bool xy2bl(const point_2<double>& xy, latlon& out) const override { return xy2bl(xy, out, false); }
  // With allow_antipode the antipode maps with the scale of the centre.
  bool bl2xy(const latlon& p, point_2<double>& out, bool allow_antipode) const;
  // With clamp a point beyond c_max maps to the circle c_max.
  bool xy2bl(const point_2<double>& xy, latlon& out, bool clamp) const;
  bool is_interrupted(const latlon& p1, const latlon& p2) const override;
  double calc_height(double width) const override;

 protected:
  double m_R;
  double m_phi0;
  double m_lambda0;
  double m_c_max;
  double m_sin_phi0;
  double m_cos_phi0;
};

class KELOBASE_API proj_aitoff : public proj_azeq {
 public:
  proj_aitoff(double w, double h, const angle_2<double>& lambda0);
  bool bl2xy(const latlon& p, point_2<double>& out) const override;
  bool xy2bl(const point_2<double>& xy, latlon& out) const override;
  bool is_interrupted(const latlon& p1, const latlon& p2) const override;
  double calc_height(double width) const override;
};

class KELOBASE_API proj_wagner_ix : public proj_azeq {
 public:
  proj_wagner_ix(double w, double h, const angle_2<double>& lambda0);
  bool bl2xy(const latlon& p, point_2<double>& out) const override;
  bool xy2bl(const point_2<double>& xy, latlon& out) const override;
  bool is_interrupted(const latlon& p1, const latlon& p2) const override;
  double calc_height(double width) const override;
};

// Lambert azimuthal equal-area around (phi0, lambda0).
class KELOBASE_API proj_lambert_azea : public proj_map {
 public:
  proj_lambert_azea(double w, double h, const angle_2<double>& phi0, const angle_2<double>& lambda0);
  bool bl2xy(const latlon& p, point_2<double>& out) const override;
  bool xy2bl(const point_2<double>& xy, latlon& out) const override;
  bool is_interrupted(const latlon& p1, const latlon& p2) const override;
  double calc_height(double width) const override;
  double R() const { return m_R; }

 private:
  double m_R;
  double m_phi0;
  double m_lambda0;
  double m_sin_phi0;
  double m_cos_phi0;
};

// Lambert conformal conic on the sphere with standard parallels phi1, phi2.
class KELOBASE_API proj_lambert_conic : public proj_map {
 public:
  proj_lambert_conic(double w, double h, const angle_2<double>& phi1, const angle_2<double>& phi2,
                     const angle_2<double>& phi0, const angle_2<double>& lambda0);
  bool bl2xy(const latlon& p, point_2<double>& out) const override;
  bool xy2bl(const point_2<double>& xy, latlon& out) const override;
  bool is_interrupted(const latlon& p1, const latlon& p2) const override;
  double calc_height(double width) const override;

 private:
  double m_R;
  double m_lambda0;
  double m_n;
  double m_F;
  double m_rho0;
};

class KELOBASE_API proj_hammer : public proj_map {
 public:
  proj_hammer(double w, double h, const angle_2<double>& lambda0);
  bool bl2xy(const latlon& p, point_2<double>& out) const override;
  bool xy2bl(const point_2<double>& xy, latlon& out) const override;
  bool is_interrupted(const latlon& p1, const latlon& p2) const override;
  double calc_height(double width) const override;
  double R() const { return m_R; }

 private:
  double m_R;
  double m_lambda0;
};

class KELOBASE_API proj_mollweide : public proj_map {
 public:
  proj_mollweide(double w, double h, const angle_2<double>& lambda0);
  // Extent +-2*sqrt(2)*R by +-sqrt(2)*R.
  proj_mollweide(double R, const angle_2<double>& lambda0);
  bool bl2xy(const latlon& p, point_2<double>& out) const override;
  bool xy2bl(const point_2<double>& xy, latlon& out) const override;
  bool is_interrupted(const latlon& p1, const latlon& p2) const override;
  double calc_height(double width) const override;
  double R() const { return m_R; }

 private:
  double m_R;
  double m_lambda0;
};

class KELOBASE_API proj_sinusoidal : public proj_map {
 public:
  proj_sinusoidal(double w, double h, const angle_2<double>& lambda0);
  // Extent +-pi*R by +-pi*R/2.
  proj_sinusoidal(double R, const angle_2<double>& lambda0);
  bool bl2xy(const latlon& p, point_2<double>& out) const override;
  bool xy2bl(const point_2<double>& xy, latlon& out) const override;
  bool is_interrupted(const latlon& p1, const latlon& p2) const override;
  double calc_height(double width) const override;
  double R() const { return m_R; }

 private:
  double m_R;
  double m_lambda0;
};

class KELOBASE_API proj_eckert_iv : public proj_map {
 public:
  proj_eckert_iv(double w, double h, const angle_2<double>& lambda0);
  bool bl2xy(const latlon& p, point_2<double>& out) const override;
  bool xy2bl(const point_2<double>& xy, latlon& out) const override;
  bool is_interrupted(const latlon& p1, const latlon& p2) const override;
  double calc_height(double width) const override;
  double R() const { return m_R; }

 private:
  double m_R;
  double m_lambda0;
};

class KELOBASE_API proj_eckert_vi : public proj_map {
 public:
  proj_eckert_vi(double w, double h, const angle_2<double>& lambda0);
  bool bl2xy(const latlon& p, point_2<double>& out) const override;
  bool xy2bl(const point_2<double>& xy, latlon& out) const override;
  bool is_interrupted(const latlon& p1, const latlon& p2) const override;
  double calc_height(double width) const override;
  double R() const { return m_R; }

 private:
  double m_R;
  double m_lambda0;
};

// Bonne with standard parallel phi1.
class KELOBASE_API proj_bonne : public proj_map {
 public:
  proj_bonne(double w, double h, const angle_2<double>& phi1, const angle_2<double>& lambda0);
  bool bl2xy(const latlon& p, point_2<double>& out) const override;
  bool xy2bl(const point_2<double>& xy, latlon& out) const override;
  bool is_interrupted(const latlon& p1, const latlon& p2) const override;
  double calc_height(double width) const override;

 private:
  double m_R;
  double m_phi1;
  double m_lambda0;
  double m_cot_phi1;
};

// Interrupted Goode homolosine: sinusoidal between the parallels where it
// meets Mollweide, Mollweide beyond, in twelve lobes numbered 0 to 11.
class KELOBASE_API proj_goode : public proj_map {
 public:
  proj_goode(double w, double h);
  bool bl2xy(const latlon& p, point_2<double>& out) const override;
  bool xy2bl(const point_2<double>& xy, latlon& out) const override;
  bool is_interrupted(const latlon& p1, const latlon& p2) const override;
  double calc_height(double width) const override;

  // The lobe of a position; a longitude on a limit belongs to the western lobe.
  static int detect_region(const latlon& p);
  // Whether the position's longitude lies outside the lobe's range.
  static bool check_interrupted(const latlon& p, int region);

 private:
  double m_R;
  proj_sinusoidal m_sinu;
  proj_mollweide m_moll;
};

}  // namespace Kelo
