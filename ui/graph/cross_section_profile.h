#pragma once
// The terrain profile along a geographic polyline, without the pane: the
// line densified on the earth sphere, the sampling pitch choice, the
// sampling itself, the axis ranges and the distance of a click.
#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include "kernel/data/dem_manager.h"
#include "kernel/geo/latlon_line.h"
#include "ui/graph/graph_objects.h"
#include "ui/graph/sphere_arc.h"
#include "ui/keloview_export.h"

namespace Kelo {

struct cross_section_pitch {
  double metres;
  int level;
  category_id category;
};

// Index 0 is the coarsest.
KELOVIEW_API const std::array<cross_section_pitch, 11>& cross_section_pitches();
inline constexpr double cross_section_sample_limit = 10000;
KELOVIEW_API const sphere_3<point_3<double>>& cross_section_sphere();

struct cross_section_sample {
  double distance;  // metres along the line on the ellipsoid
  double elevation;
  latlon position;
  bool ground = true;  // false where the provider has no data (the elevation reads 0 m)
};

// The displayed distance unit: kilometres from a 1000 m step up.
struct cross_section_distance_unit {
  const char16_t* unit;
  double factor;  // metres to displayed units
};
KELOVIEW_API cross_section_distance_unit distance_unit_for_step(double step_metres);

class KELOVIEW_API cross_section_profile {
 public:
  explicit cross_section_profile(const latlon_line_t& line);

  const std::vector<point_3<double>>& arc_points() const { return m_arc; }
  // The line's length on the GRS80 ellipsoid.
  double geodetic_length() const { return m_geodetic; }
  // The length of the densified line on the sphere.
  double arc_length() const { return m_arc_length; }

  // The finest pitch index that keeps the line under the sample limit.
  int limit_pitch_index() const;
  struct pitch_choice {
    int index;    // the pitch to sample at
    int allowed;  // the finest index the user may choose
  };
  // precision: the elevation provider's, <= 0 when unknown.
  pitch_choice choose_pitch(double precision, int current) const;

  // Samples every pitch along the line, then its end point; progress gets
  // the count taken so far and answers false to stop early (the end point
  // is still taken).
  std::vector<cross_section_sample> sample(IKeloDemMgr& dem, int pitch_index,
                                           const std::function<bool(std::size_t)>& progress = {}) const;

  // The position at a displayed distance and the distance of the marker
  // there (pulled back to the end of the line beyond it).
  struct marker {
    double x;
    latlon position;
  };
  marker marker_at(double x, double factor) const;

 private:
  latlon position_at_arc(double arc_distance, double* beyond = nullptr) const;
  std::vector<point_3<double>> m_arc;
  double m_geodetic = 0;
  double m_arc_length = 0;
};

// The elevation axis over the sampled minimum and maximum; full_range keeps
// the fitted range, otherwise sea level stays in view.
KELOVIEW_API graph_range elevation_axis_range(double min, double max, bool full_range);

// Sets the distance axis for a line of that ellipsoid length: mode 1
// scrolls a window of one round step across the client width, any other
// mode shows the whole line. Returns the metres-to-displayed-units factor.
KELOVIEW_API double setup_distance_axis(gobject_axis& x, double geodetic_length, int mode, int client_width,
                                        const char16_t* title);
// Fits the elevation axis to the terrain series.
KELOVIEW_API void fit_elevation_axis(gobject_axis& y, const gobject_graph& terrain, bool full_range);

}  // namespace Kelo
