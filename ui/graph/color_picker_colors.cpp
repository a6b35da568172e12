/*
 * Holds the custom colours that the pickers share; all 16 slots start out free, as 0xFFFFFF.
 */
#include "ui/graph/color_picker_colors.h"

namespace Kelo {

kwin::COLORREF CKeloColorPicker::m_cust_colors[custom_color_count] = {
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};

}  // namespace Kelo
