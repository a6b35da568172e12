/*
 * Lists the zones of a family that can hold data of a given extent and picks the nearest. Both
 * public functions feed one template with their zone count, bounds and origins; it filters the
 * zones, measures how far their origins lie from the data's centre and, unless told to keep the
 * order, sorts them.
 */
#include "ui/controls/coordinate_zones.h"

#include <algorithm>
#include <cmath>

#include "kernel/geo/transverse_mercator.h"
#include "ui/controls/plane_zone_bounds.h"

namespace Kelo {

namespace {

constexpr double UTM_LAT_MIN = -1.3962634015954636;  // -80 degrees
constexpr double UTM_LAT_MAX = 1.4660765716752369;   // 84 degrees
constexpr double UTM_HALF_WIDTH = 0.05235987755982989;  // 3 degrees

template <class Bounds, class Origin>
bool valid_zones(const latlon_range& data, const std::set<int>& accepted, bool keepOrder, int& zone,
                 std::vector<zone_offset>& out, int count, Bounds bounds, Origin origin) {
  out.clear();
  if (!data.is_valid()) return true;
  const latlon centre = data.center();
  for (int i = 1; i <= count; ++i) {
    // An accepted zone is listed even if its bounds miss the data.
    if (!bounds(i).intersects_close(data) && !accepted.count(i)) continue;
    const latlon o = origin(i);
    out.push_back({i, o.lat - centre.lat, o.lon - centre.lon});
  }
  if (out.empty()) return false;
  // With keepOrder the list stays in zone number order and zone is untouched, even if it is not in
  // the list.
  if (!keepOrder) {
    sort_zones(out);
    zone = out.front().zone;
  }
  return true;
}

}  // namespace

void sort_zones(std::vector<zone_offset>& zones) {
  std::stable_sort(zones.begin(), zones.end(), [](const zone_offset& a, const zone_offset& b) {
    // Signs are dropped, so origins east and west of the centre compete equally: 0.01 west comes
    // before 0.02 east.
    const double la = std::fabs(a.dlon), lb = std::fabs(b.dlon);
    if (la != lb) return la < lb;
    const double ta = std::fabs(a.dlat), tb = std::fabs(b.dlat);
    if (ta != tb) return ta < tb;
    return a.zone < b.zone;
  });
}

bool valid_plane_zones(const latlon_range& data, const std::set<int>& accepted, bool keepOrder, int& zone,
                       std::vector<zone_offset>& out) {
  return valid_zones(
      data, accepted, keepOrder, zone, out, PLANE_ZONE_COUNT, [](int i) { return plane_zone_bounds(i); },
      [](int i) { return CTmJPRCS::GetOrigin(static_cast<unsigned>(i)); });
}

bool valid_utm_zones(const latlon_range& data, const std::set<int>& accepted, bool keepOrder, int& zone,
                     std::vector<zone_offset>& out) {
  return valid_zones(
      data, accepted, keepOrder, zone, out, 60,
      [](int i) {
        // A strip whose central meridian is 141 degrees east reaches from 138 to 144.
        const latlon o = CTmUTM::GetOrigin(static_cast<unsigned>(i));
        return latlon_range(UTM_LAT_MIN, o.lon - UTM_HALF_WIDTH, UTM_LAT_MAX, o.lon + UTM_HALF_WIDTH);
      },
      [](int i) { return CTmUTM::GetOrigin(static_cast<unsigned>(i)); });
}

}  // namespace Kelo
