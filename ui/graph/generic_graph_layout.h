#pragma once
// What the generic graph pane decides about its controls without windows:
// the choice value whose list can be cut short, the vertical splitters
// between side-by-side controls, and the width of the custom button.
#include <list>
#include <optional>

#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"
#include "ui/property/property_values.h"

namespace Kelo {

// A selectable integer whose list offers only its first `limit` entries.
class KELOVIEW_API CKeloPropertyGGPCombo : public CKeloPropertySelectableInt {
 public:
  CKeloPropertyGGPCombo(int value = 0) : CKeloPropertySelectableInt(value) {}  // NOLINT
  void SetLimitCount(int limit) { m_limit = limit; }
  int GetLimitCount() const override { return m_limit; }

 private:
  int m_limit = -1;
};

struct vertical_split_info {
  unsigned left_id = 0, right_id = 0;
  int x = 0;
  int left_offset = 0, right_offset = 0;
  int min_left = 0, min_right = 0;
};

// Places the split between the two controls' facing edges.
KELOVIEW_API void place_split(vertical_split_info& split, const kwin::RECT& left, const kwin::RECT& right);
// The first split within 5 pixels of x.
KELOVIEW_API vertical_split_info* hit_split(std::list<vertical_split_info>& splits, int x);
// Moves the split to x when both controls keep their minimum widths; the
// rectangles then hold the controls' new edges. False: nothing moved.
KELOVIEW_API bool drag_split(vertical_split_info& split, int x, kwin::RECT& left, kwin::RECT& right);

// The custom button's rectangle for a caption of that width: widened to the
// left to fit, at least as wide as the print button, never left of the grid.
KELOVIEW_API kwin::RECT custom_button_rect(kwin::RECT button, const kwin::RECT& print_button, const kwin::RECT& grid,
                                           int text_width);

}  // namespace Kelo
