// Road tile files as found on disk: a tile loads only when every record,
// link and stretch lies inside the file, and then indexing it and walking
// every link and stretch stays inside it too.
#include <cstddef>
#include <cstdint>

#include "kernel/data/drm_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Kelo::xbuffer bytes;
  bytes.append(data, size);
  Kelo::drm_data_ptr tile(new Kelo::drm_data({}, Kelo::datum_id(5, 1, 1), Kelo::metadata_ptr()));
  if (!tile->load(bytes)) return 0;
  KeloDRM::mesh& mesh = tile->mesh();
  mesh.build();
  double sink = 0;
  for (uint32_t i = 0; i < mesh.node_count; ++i) {
    const Kelo::drm_file::node_view v = mesh.node_at(i);
    sink += v.position().lat + double(mesh.find_key(v.key_high(), v.key_low()));
    for (uint32_t j = 0; j < v.link_count(); ++j) {
      const Kelo::drm_file::link_view link{v.link(j)};
      const KeloDRM::link_data g = mesh.geometry_of(link.p);
      for (int32_t k = 0; k < g.point_count(); ++k) sink += g.point(k).lon;
      sink += double(mesh.find_link(link.other(), i) != nullptr);
    }
  }
  const uint8_t* at = mesh.geometry;
  for (uint32_t j = 0; j < mesh.geometry_count; ++j) {
    const KeloDRM::link_data g{at};
    Kelo::drm_link_data link(tile, at, Kelo::latlon(), 1, Kelo::drm_direction_none);
    Kelo::latlon_line_t line;
    sink += double(link.polyline(line).size()) + double(link.get_forward_link() != nullptr) +
            double(link.get_reverse_link() != nullptr);
    at += 56 + size_t(g.point_count()) * 16;
  }
  volatile double keep = sink;
  (void)keep;
  return 0;
}
