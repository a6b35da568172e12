#pragma once
// The text rules of the tool-bar value fields, without a window: how an
// integer (thousands separators, a percent sign) or a floating-point value is
// shown, how a typed text is read back, and how wide a labelled field is.
#include <string>

#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"

namespace Kelo {

constexpr int tool_combo_none = static_cast<int>(0x80000000u);

// "12,345" with commas, else "%d"; then "%" when asked.
KELOVIEW_API std::u16string FormatToolComboValue(int value, bool commas, bool percent);
// One trailing "%" dropped, every "," removed; the rest a whole decimal
// integer (blanks around it allowed) that is not negative.
KELOVIEW_API bool ParseToolComboValue(const std::u16string& text, int& value);
// "%.*f" with the decimals.
KELOVIEW_API std::u16string FormatToolEditValue(double value, int decimals);
// Every "," removed; the rest a whole floating-point number.
KELOVIEW_API bool ParseToolEditValue(const std::u16string& text, double& value);

// The sample texts the fields are sized for.
KELOVIEW_API std::u16string ToolComboSample(int digits, bool commas, bool percent);
KELOVIEW_API std::u16string ToolEditSample(int integerDigits);

// Label and field rectangles and the whole width from the measured label
// and sample sizes.
struct tool_field_extent {
  kwin::RECT label, field;
  int width = 0;
};
KELOVIEW_API tool_field_extent ToolComboExtent(kwin::SIZE label, kwin::SIZE sample);
KELOVIEW_API tool_field_extent ToolEditExtent(kwin::SIZE label, kwin::SIZE sample);

}  // namespace Kelo
