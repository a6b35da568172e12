/*
 * Draws a combo box's drop button and border in system colours, and keeps the one default manager
 * for that work. Factory and instance share a single state: SetDefaultManager stores a factory,
 * and the next GetInstance runs it. Subclasses change the look by overriding the two drawing
 * methods.
 */
#include "platform/ui/visual_manager.h"

#include "platform/ui/canvas.h"
#include "platform/ui/system_metrics.h"

namespace kwin {

namespace {

struct default_manager {
  CVisualManager::factory make;
  std::unique_ptr<CVisualManager> instance;
};

// Allocated and never freed, so the manager stays usable while other statics are destroyed.
default_manager& state() {
  static auto* s = new default_manager;
  return *s;
}

}  // namespace

CVisualManager::~CVisualManager() = default;

void CVisualManager::OnDrawComboDropButton(canvas& dc, const RECT& r, bool disabled, bool dropped, bool highlighted,
                                           const void*) {
  dc.FillSolidRect(r, GetSysColor(COLOR_BTNFACE));
  if (dropped) {
    dc.Draw3dRect(r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
  } else if (highlighted) {
    dc.Draw3dRect(r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
  }
  // A down arrow of 7, 5, 3, 1 pixels, one pixel lower and to the right while pressed.
  const int shift = dropped ? 1 : 0;
  const int cx = (r.left + r.right) / 2 + shift, cy = (r.top + r.bottom) / 2 - 2 + shift;
  const COLORREF ink = GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  // For r {0, 0, 17, 20}, not pressed, cx and cy are 8: row 0 covers x 5 to 11, row 3 only x 8.
  for (int row = 0; row < 4; ++row) dc.FillSolidRect(RECT{cx - 3 + row, cy + row, cx + 4 - row, cy + row + 1}, ink);
}

void CVisualManager::OnDrawComboBorder(canvas& dc, const RECT& r, bool disabled, bool dropped, bool highlighted,
                                       const void*) {
  if (disabled) {
    dc.Draw3dRect(r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
  } else if (dropped || highlighted) {
    dc.Draw3dRect(r, GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHT));
  } else {
    dc.Draw3dRect(r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
  }
}

CVisualManager* CVisualManager::GetInstance() {
  default_manager& s = state();
  if (!s.instance) s.instance = s.make ? s.make() : std::make_unique<CVisualManager>();
  return s.instance.get();
}

void CVisualManager::SetDefaultManager(factory make) {
  default_manager& s = state();
  // Pointers from an earlier GetInstance dangle from here on, so callers must fetch the manager
  // anew. An empty factory brings back the built-in one.
  s.instance.reset();
  s.make = std::move(make);
}

}  // namespace kwin
