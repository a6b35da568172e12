#pragma once
// Conversion between the Tokyo datum (Bessel 1841) and JGD2000 (GRS80):
// bilinear interpolation in the published parameter grid where it has values,
// else a three-parameter geocentric shift. The grid is a text file the user
// installs (see README); it is read once, at the first conversion.

#include <string>

#include "datum/kelodatum_export.h"
#include "kernel/foundation/value_types.h"
#include "kernel/geo/latlon.h"
#include "kernel/geo/transverse_mercator.h"

namespace Kelo {

// Plane rectangular coordinates of one zone (or one origin) on both datums.
class KELODATUM_API CTmTkyJgd {
 public:
  // Transverse Mercator with this origin, scale factor 0.9999, no false origin.
  explicit CTmTkyJgd(const latlon& origin);
  // Plane rectangular zone 1 to 19; any other number gives an empty object.
  explicit CTmTkyJgd(unsigned zone);

  explicit operator bool() const { return m_jgd.Spheroid() != nullptr; }

  // shift_only: use the three-parameter shift even where the grid has values.
  // An empty object writes NaN.
  void tky2jgd(const point_2<double>& tky, point_2<double>& jgd, bool shift_only) const;
  void jgd2tky(const point_2<double>& jgd, point_2<double>& tky, bool shift_only) const;

 private:
  CTmJGD m_jgd;
  CTmTKY m_tky;
};

// Positions in radians. Input and output may be the same object.
KELODATUM_API void tky2jgd(const latlon& tky, latlon& jgd, bool shift_only);
KELODATUM_API void jgd2tky(const latlon& jgd, latlon& tky, bool shift_only);

// Loads the grid if that has not happened yet. True when it is in use; false
// when every conversion takes the three-parameter shift, with the reason
// (the files tried and why each was refused) in `error`.
KELODATUM_API bool datum_grid_status(std::string& error);

}  // namespace Kelo
