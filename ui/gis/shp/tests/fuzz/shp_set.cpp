// A Shapefile set from one byte string: two little-endian 16-bit lengths of
// the ".shx" and ".dbf" parts, those parts, then the ".shp" (a length of 0
// leaves that file out). The first bytes of the ".shp" part are read as a
// ".cpg" too, and the values come out in the code page it names.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "kernel/foundation/text_codepage.h"
#include "ui/gis/shp/shp_shape.h"
#include "ui/gis/shp/shp_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t shx_size = size_t(data[0] | data[1] << 8);
  const size_t dbf_size = size_t(data[2] | data[3] << 8);
  data += 4;
  size -= 4;
  if (shx_size + dbf_size > size) return 0;
  const uint8_t* shx_bytes = data;
  const uint8_t* dbf_bytes = data + shx_size;
  const uint8_t* shp_bytes = dbf_bytes + dbf_size;
  const size_t shp_size = size - shx_size - dbf_size;
  if (!shp_size) return 0;
  const int code_page =
      Kelo::code_page_from_name(std::string_view(reinterpret_cast<const char*>(shp_bytes), std::min<size_t>(shp_size, 63)));
  auto open = [](const uint8_t* p, size_t n) { return fmemopen(const_cast<uint8_t*>(p), n, "rb"); };
  FILE* shp = open(shp_bytes, shp_size);
  FILE* shx = shx_size ? open(shx_bytes, shx_size) : nullptr;
  FILE* dbf = dbf_size ? open(dbf_bytes, dbf_size) : nullptr;
  if (shp) {
    Kelo::SHP::Shape layer;
    if (layer.read_streams(shp, int64_t(shp_size), shx, dbf)) {
      for (const auto& object : layer.objs()) {
        for (const auto& field : layer.field_desc()) {
          (void)Kelo::SHP::content_to_wide(object->value(field), code_page);
          (void)layer.table_text(object->value(field));  // in the code page the header declares
        }
      }
      layer.convert_objects();
      Kelo::latlon_range range;
      layer.get_bounds(range);
    }
  }
  if (shp) std::fclose(shp);
  if (shx) std::fclose(shx);
  if (dbf) std::fclose(dbf);
  return 0;
}
