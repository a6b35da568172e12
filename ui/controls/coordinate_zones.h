#pragma once
// The zones the coordinate-system dialog accepts for data of a known
// extent: plane rectangular zones whose bounds meet the data (or that the
// caller accepted), UTM zones whose six-degree strip meets it, each with the
// offset of its origin from the centre of the data, ordered nearest first
// by longitude, then latitude, then zone number.
#include <set>
#include <vector>

#include "kernel/geo/latlon.h"
#include "ui/keloview_export.h"

namespace Kelo {

struct zone_offset {
  int zone = 0;
  double dlat = 0.0;  // radians: origin minus the centre of the data
  double dlon = 0.0;
  friend bool operator==(const zone_offset&, const zone_offset&) = default;
};

// Nearest first: |dlon|, then |dlat|, then the zone number.
KELOVIEW_API void sort_zones(std::vector<zone_offset>& zones);

// The list for the data range. An invalid range leaves the list empty and
// answers true (every zone stays selectable); otherwise false when no zone
// is valid. When `keepOrder` is false the list is sorted and `zone` becomes
// its first entry's zone.
KELOVIEW_API bool valid_plane_zones(const latlon_range& data, const std::set<int>& accepted, bool keepOrder,
                                    int& zone, std::vector<zone_offset>& out);
KELOVIEW_API bool valid_utm_zones(const latlon_range& data, const std::set<int>& accepted, bool keepOrder, int& zone,
                                  std::vector<zone_offset>& out);

}  // namespace Kelo
