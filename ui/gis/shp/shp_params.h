#pragma once
// Styles of a Shapefile layer's records and the parameters handed to each
// record while it is converted, drawn or highlighted.
#include <cstdint>
#include <cstring>
#include <list>
#include <map>
#include <string>

#include "draw/gls_compound.h"
#include "draw/gls_drawables.h"
#include "kernel/data/view3d.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/value_types.h"
#include "kernel/geo/coordinate_system.h"
#include "ui/keloview_export.h"

namespace Kelo::SHP {

class Object;

// The style of one attribute value, and the layer's default style.
struct ParticularStyle {
  int32_t line_style = 0;
  int32_t line_width = 1;
  color_4<unsigned char> line_color{0, 0, 0, 0};
  int32_t fill_code_a = 0;
  int32_t fill_code_b = 40;
  color_4<unsigned char> fill_color{0, 0, 0, 0};
  color_4<unsigned char> point_color{0, 0, 0, 0};
  color_4<unsigned char> point_frame_color{0, 0, 0, 0};
  int32_t marker_type = 0;
  int32_t marker_size = 0;
  const void* key = nullptr;
};

// Byte-wise order of zero-terminated values, as unsigned characters.
struct value_less {
  bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

using ParticularStyleMap = std::map<const char*, ParticularStyle, value_less>;

// The values of one field listed in the attribute file (file order,
// duplicates kept) and one style per distinct value. The map's keys point
// into the list, so the entry is never copied.
struct ParticularAttribute {
  ParticularAttribute() = default;
  ParticularAttribute(const ParticularAttribute&) = delete;
  ParticularAttribute& operator=(const ParticularAttribute&) = delete;

  std::list<std::string> values;
  ParticularStyleMap styles;
};

// A style key for a per-value style: its index in the section plus one.
inline const void* style_key_of_index(int index) {
  return reinterpret_cast<const void*>(static_cast<std::intptr_t>(index) + 1);
}

class KELOVIEW_API CShapeParams {
 public:
  // The record's style: the per-value style of its value at the field
  // offset when one matches exactly, else the default.
  const ParticularStyle& style_of(const Object& object) const;

  gls_compound* compound = nullptr;
  gls_compound_points* points = nullptr;
  gls_polylines3d* polylines = nullptr;
  const ParticularStyleMap* styles = nullptr;
  ParticularStyle default_style;
  int field_offset = -1;
  CCSToGRSConverter converter;
  const intrusive_ptr<view3d>* view = nullptr;  // set while highlighting
  int fit_mode = 1;
};

}  // namespace Kelo::SHP
