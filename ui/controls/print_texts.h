/*
 * Pairs the numeric id of each printing message with its string key, so that a caller can hand
 * both to the text lookup.
 */
#pragma once
// Ids and keys of the UI library's texts that printing shows.
#include "ui/controls/map_tool_services.h"

namespace Kelo::print_text {

using text_ref = tool_text_ref;

inline constexpr text_ref startDocFailed{247, u"printStartDocFailed"};
inline constexpr text_ref startPageFailed{248, u"printStartPageFailed"};
inline constexpr text_ref endPageFailed{249, u"printEndPageFailed"};
// CKeloPrintDC shows this text for a failed abort as well as a failed end.
inline constexpr text_ref endDocFailed{250, u"printEndDocFailed"};
inline constexpr text_ref createBitmapFailed{251, u"printCreateBitmapFailed"};
inline constexpr text_ref renderFailed{252, u"printRenderFailed"};
inline constexpr text_ref stretchFailed{253, u"printStretchFailed"};
inline constexpr text_ref untitled{254, u"printUntitled"};

}  // namespace Kelo::print_text
