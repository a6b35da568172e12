// A model file of the parts library: reading must neither crash nor hang,
// and a model it accepts has triangles whose vertex numbers are in range,
// a colour for every vertex and bounds around every triangle's vertices.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "draw/part_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Kelo::draw::part_model model;
  std::string error;
  if (!Kelo::draw::parse_part_model(std::string_view(reinterpret_cast<const char*>(data), size), model, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (model.triangles.empty() || model.triangles.size() % 3 || model.colours.size() != model.vertices.size())
    std::abort();
  for (uint32_t i : model.triangles) {
    if (i >= model.vertices.size()) std::abort();
    for (int a = 0; a < 3; ++a)
      if (!(model.vertices[i][a] >= model.min[a] && model.vertices[i][a] <= model.max[a])) std::abort();
  }
  return 0;
}
