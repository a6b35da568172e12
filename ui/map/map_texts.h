/*
 * Pairs a number with a string key for each guidance text and lets text() turn such a pair into
 * the string to show, through tool_text. The tools choose a constant by their state, for example
 * startPoint before the first point of a measured line, and pass the result to set_guidance.
 */
#pragma once
// Ids and keys of the UI library's texts that the map tools show.
#include "ui/controls/map_tool_services.h"

namespace Kelo::map_text {

using text_ref = tool_text_ref;

inline constexpr text_ref firstLocation{23, u"firstLocation"};
inline constexpr text_ref firstLocationOrEnter{24, u"firstLocationOrEnter"};
inline constexpr text_ref nextLocation{25, u"nextLocation"};
inline constexpr text_ref enterLocation{26, u"enterLocation"};
inline constexpr text_ref nextLocationOrEnter{27, u"nextLocationOrEnter"};
inline constexpr text_ref startPoint{28, u"startPoint"};
inline constexpr text_ref endPoint{29, u"endPoint"};
inline constexpr text_ref startPointOrEsc{30, u"startPointOrEsc"};
inline constexpr text_ref nextPoint{31, u"nextPoint"};
inline constexpr text_ref nextPointOrDblclk{32, u"nextPointOrDblclk"};
inline constexpr text_ref nextPointOrDblclkOrEnter{33, u"nextPointOrDblclkOrEnter"};
inline constexpr text_ref dblclkOrEnter{34, u"dblclkOrEnter"};
inline constexpr text_ref rectStartPoint{35, u"rectStartPoint"};
inline constexpr text_ref rectEndPoint{36, u"rectEndPoint"};
// The numbers jump from 36 to 288 here, so an id cannot be worked out from a constant's place in
// the list.
inline constexpr text_ref selectObject{288, u"selectObject"};
inline constexpr text_ref designateLocation{289, u"designateLocation"};
inline constexpr text_ref designateLocationOrEnter{290, u"designateLocationOrEnter"};
inline constexpr text_ref enterToConfirmOrDelete{291, u"enterToConfirmOrDelete"};
inline constexpr text_ref enterToConfirm{292, u"enterToConfirm"};

inline CKeloString text(const text_ref& t) { return tool_text(t); }

}  // namespace Kelo::map_text
