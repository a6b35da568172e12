#pragma once
// The layout manager's view of a toolkit window: its direct children with
// their handles, ids and rectangles; moves are batched while the parent is
// frozen, so it repaints once.
#include "ui/controls/layout_host.h"

class wxWindow;

namespace Kelo {

class WxLayoutHost : public ILayoutHost {
 public:
  explicit WxLayoutHost(wxWindow* window) : m_window(window) {}
  kwin::SIZE ClientSize() const override;
  kwin::SIZE WindowSize() const override;
  std::vector<LayoutChild> Children() const override;
  bool BeginDefer(int count) override;
  void PlaceChild(kwin::HWND child, const kwin::RECT& rect, bool redraw) override;
  void MoveChild(kwin::HWND child, kwin::POINT offset) override;
  void EndDefer() override;

 private:
  wxWindow* m_window;
  bool m_frozen = false;
};

}  // namespace Kelo
