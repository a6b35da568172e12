#pragma once
// The custom colours every colour picker of the process shares: 16 values
// (0x00BBGGRR), 0xFFFFFF marking a free slot.
#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloColorPicker {
 public:
  static constexpr int custom_color_count = 16;
  static kwin::COLORREF m_cust_colors[custom_color_count];
};

}  // namespace Kelo
