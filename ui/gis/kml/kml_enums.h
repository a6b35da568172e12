#pragma once
// The enumerations of KML values and their texts (matched and written
// exactly, case-sensitive), and the hot-spot record.
#include <cstdint>

#include "ui/keloview_export.h"

namespace Kelo::KML {

enum altitudeModeEnum : int32_t { clampToGround = 0, relativeToGround = 1, absolute = 2 };
enum colorModeEnum : int32_t { colorMode_normal = 0, colorMode_random = 1 };
enum displayModeEnum : int32_t { displayMode_default = 0, displayMode_hide = 1 };
enum styleStateEnum : int32_t { styleState_normal = 0, styleState_highlight = 1 };
enum unitsEnum : int32_t { units_fraction = 0, units_pixels = 1, units_insetPixels = 2 };
enum listItemTypeEnum : int32_t { check = 0, checkOffOnly = 1, checkHideChildren = 2, radioFolder = 3 };
// A bit set.
enum itemIconModeEnum : int32_t {
  itemIcon_open = 1,
  itemIcon_closed = 2,
  itemIcon_error = 4,
  itemIcon_fetching0 = 8,
  itemIcon_fetching1 = 16,
  itemIcon_fetching2 = 32,
};

// An icon anchor: x and y with their units.
struct vec2 {
  double x = 0.5;
  double y = 0.5;
  int32_t xunits = units_fraction;
  int32_t yunits = units_fraction;

  friend bool operator==(const vec2& a, const vec2& b) {
    return a.x == b.x && a.y == b.y && a.xunits == b.xunits && a.yunits == b.yunits;
  }
};

// Texts of the values; null for a value outside the type.
KELOVIEW_API const char16_t* altitude_mode_text(int32_t mode);
KELOVIEW_API const char16_t* color_mode_text(int32_t mode);
KELOVIEW_API const char16_t* display_mode_text(int32_t mode);
KELOVIEW_API const char16_t* style_state_text(int32_t state);
KELOVIEW_API const char16_t* list_item_type_text(int32_t type);
// "pixels" for 1, "insetPixels" for 2, "fraction" for any other value.
KELOVIEW_API const char16_t* unitsEnum_string(int32_t units);

}  // namespace Kelo::KML
