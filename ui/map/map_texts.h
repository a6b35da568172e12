#pragma once
// Ids and keys of the UI library's texts that the map tools show.
#include "ui/map/map_tool_services.h"

namespace Kelo::map_text {

struct text_ref {
  unsigned id;
  const char16_t* key;
};

inline constexpr text_ref firstLocation{23, u"firstLocation"};
inline constexpr text_ref firstLocationOrEnter{24, u"firstLocationOrEnter"};
inline constexpr text_ref nextLocation{25, u"nextLocation"};
inline constexpr text_ref enterLocation{26, u"enterLocation"};
inline constexpr text_ref nextLocationOrEnter{27, u"nextLocationOrEnter"};
inline constexpr text_ref designateLocation{289, u"designateLocation"};
inline constexpr text_ref designateLocationOrEnter{290, u"designateLocationOrEnter"};
inline constexpr text_ref enterToConfirmOrDelete{291, u"enterToConfirmOrDelete"};
inline constexpr text_ref enterToConfirm{292, u"enterToConfirm"};

inline CKeloString text(const text_ref& t) { return tool_services().text(t.id, t.key); }

}  // namespace Kelo::map_text
