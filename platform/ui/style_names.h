#pragma once
// Names of window, dialog and control styles as dialog sources spell them,
// and the names of the predefined control classes.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/ui/kwin_export.h"

namespace kwin {

KWIN_API std::optional<std::uint32_t> style_value(std::string_view name);
// The ordinal of a predefined class name ("button", "edit", "static",
// "listbox", "scrollbar", "combobox", any case); 0 for other names.
KWIN_API std::uint16_t class_ordinal(std::string_view name);

}  // namespace kwin
