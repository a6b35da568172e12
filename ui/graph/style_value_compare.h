#pragma once
// Shared by the pickers and the style property values (inside the library).
#include "kernel/foundation/value_types.h"
#include "kernel/xml/xml_common_access.h"
#include "kernel/xml/xml_value_forms.h"
#include "platform/ui/win_types.h"

namespace Kelo::style_detail {

// The colour as a Windows RGB value, alpha dropped.
inline kwin::COLORREF rgb(const color_4<unsigned char>& c) {
  return kwin::COLORREF(c.red) | kwin::COLORREF(c.green) << 8 | kwin::COLORREF(c.blue) << 16;
}
inline color_4<unsigned char> with_alpha(kwin::COLORREF c, unsigned char alpha) {
  return {static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>(c >> 8 & 0xFF),
          static_cast<unsigned char>(c >> 16 & 0xFF), alpha};
}
// Styles and colours equal in every code and byte.
using xml_access_detail::same;

}  // namespace Kelo::style_detail
