#pragma once
// What the layout manager needs of a window: its client and window sizes and
// its direct children (handle, control id, rectangle in the parent's client
// coordinates), and a way to place them, deferred when it can. The dialog
// base adapts its toolkit window to it; tests use a fake tree.
#include <vector>

#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"

namespace Kelo {

struct LayoutChild {
  kwin::HWND hwnd;
  int id = 0;
  kwin::RECT rect;
};

class KELOVIEW_API ILayoutHost {
 public:
  virtual ~ILayoutHost() = default;
  virtual kwin::SIZE ClientSize() const = 0;
  virtual kwin::SIZE WindowSize() const = 0;
  // Direct children, first child then its next siblings.
  virtual std::vector<LayoutChild> Children() const = 0;
  // Starts a deferred positioning of count windows; false when it cannot.
  virtual bool BeginDefer(int count) = 0;
  // Places a child (deferred after a successful BeginDefer).
  virtual void PlaceChild(kwin::HWND child, const kwin::RECT& rect, bool redraw) = 0;
  virtual void MoveChild(kwin::HWND child, kwin::POINT offset) = 0;
  // Ends the deferred positioning and repaints the whole parent.
  virtual void EndDefer() = 0;
};

}  // namespace Kelo
