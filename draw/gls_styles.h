#pragma once
// The style records the drawing calls take. They are plain structures: the
// callers fill them field by field, in this order and with these widths.
#include <cstdint>

#include "draw/gl_lod.h"
#include "kernel/foundation/value_types.h"

namespace Kelo {

using gls_color = color_4<unsigned char>;

// Altitude handling of a drawable: 0 draped on the ground, 1 on the ground,
// 2 relative to the ground, 3 absolute.
enum gls_altitude_mode : int32_t {
  gls_altitude_draped = 0,
  gls_altitude_clamp = 1,
  gls_altitude_relative = 2,
  gls_altitude_absolute = 3,
};

// Order in which drawables are rendered (lower first).
enum glsRenderOrder : int32_t {
  gls_render_order_0 = 0,
  gls_render_order_1 = 1,
  gls_render_order_2 = 2,
};

struct __gls_compound_line_style {
  int32_t line_kind;
  int32_t line_width;
  gls_color line_color;
  int32_t fill_kind;
  int32_t fill_pattern;
  gls_color fill_color;
  int32_t altitude_mode;
  const void* key;  // identity of the item
  uint8_t closed;
  uint8_t option1;
  uint8_t extrude;
  uint8_t visible;
  uint8_t outline;
  uint8_t fill;
  uint16_t reserved16;
  uint8_t reserved8;
  glLOD lod;
};

struct __gls_compound_fill_style {
  int32_t line_kind;
  int32_t line_width;
  gls_color line_color;
  int32_t fill_kind;
  int32_t fill_pattern;
  gls_color fill_color;
  int32_t altitude_mode;
  const void* key;
  uint8_t option1;
  uint8_t extrude;
  uint8_t visible;
  uint8_t outline;
  uint8_t fill;
  uint8_t reserved8;
  glLOD lod;
};

struct __gls_compound_icon_style {
  int32_t line_kind;
  int32_t line_width;
  gls_color line_color;
  int32_t altitude_mode;
  gls_color icon_color;
  float scale_x;
  float scale_y;
  const void* key;
  glLOD lod;
  uint8_t extrude;
  uint8_t visible;
  uint8_t sensitive;  // the item has balloon content
  uint8_t option1;
  uint8_t reserved8;
};

struct __gls_compound_text_style {
  int32_t line_kind;
  int32_t line_width;
  gls_color line_color;
  int32_t altitude_mode;
  gls_color text_color;
  gls_color shadow_color;
  float reserved_float;
  int32_t size_code;
  const void* key;
  uint8_t reserved8;
  uint8_t extrude;
  uint8_t visible;
  uint8_t option2;
  glLOD lod;
  int32_t option3a;
  int32_t option3b;
};

struct __gls_compound_point_style {
  const void* key;
  gls_color color;
  gls_color frame_color;
  int32_t marker_type;
  int32_t marker_size;
  gls_color color2;
  gls_color color3;
  int32_t option2;
  uint8_t visible;
};

// A marker drawn at a point: kind, size in pixels and its colours.
struct shape_marker_style {
  int32_t marker_type;
  int32_t marker_size;
  gls_color color;
  gls_color frame_color;
};

}  // namespace Kelo
