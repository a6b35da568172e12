// Vector tile files as found on disk or fetched: a tile loads only when every
// record, payload and tile list lies inside the image, and then every field a
// reader takes stays inside it too.
#include <cstddef>
#include <cstdint>

#include "kernel/data/vector_data.h"

namespace {

// Reads what a drawing reader reads of one payload.
uint64_t touch_payload(uint16_t type, uint16_t geometry_flags, const uint8_t* p, uint32_t length) {
  uint64_t sum = 0;
  size_t prefix = type == Kelo::vobj_polygon_attributes ? 4 : type == Kelo::vobj_polygon_name ? 16 : 0;
  if (type == Kelo::vobj_text) {
    const uint16_t n = Kelo::le::u16(p);
    for (uint32_t i = 0; i < n; ++i) sum += Kelo::le::u16(p + 8 + 2 * i);
    return sum;
  }
  if (type < 1 || type > 5) return length;
  for (size_t i = 0; i < prefix; ++i) sum += p[i];
  const uint32_t n = Kelo::le::u32(p + prefix);
  for (uint32_t i = 0; i < n; ++i) sum += uint64_t(Kelo::le::f64(p + prefix + 4 + 16 * i) != 0);
  if (geometry_flags & 1)
    for (uint32_t i = 0; i < n; ++i) sum += p[prefix + 4 + 16 * n + i];
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Kelo::xbuffer bytes;
  bytes.append(data, size);
  Kelo::vector_data_ptr tile(new Kelo::vector_data({}, Kelo::datum_id(), Kelo::metadata_ptr()));
  if (!tile->load(bytes)) return 0;
  uint64_t sum = 0;
  for (const uint8_t* r = tile->begin(); r < tile->end(); r += Kelo::vobj_header(r).size()) {
    const Kelo::vobj_header h(r);
    sum += h.type() + h.id().serial + uint64_t(h.lower()) + h.line_style().color.red + h.fill_style().code2;
    sum += touch_payload(h.type(), h.geometry_flags(), h.payload(), h.payload_size());
    if (h.has_whole()) {
      for (size_t i = 0; i < h.tile_count(); ++i) sum += h.tile(i).x;
      sum += touch_payload(h.type(), h.whole_geometry_flags(), r + h.whole_payload_offset(), h.whole_payload_size());
    }
    if (tile->find_object(h.id())) ++sum;
  }
  Kelo::vobj_id id{1, 2, 3, 0};
  tile->new_object_id(id);
  volatile uint64_t keep = sum + id.serial;
  (void)keep;
  return 0;
}
