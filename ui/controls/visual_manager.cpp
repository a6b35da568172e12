/*
 * Draws a combo-box-like frame and drop button for custom controls through whichever visual
 * manager the caller passes. The static DrawComboBox first asks a CKeloVisualManager to do the
 * work, and falls back to the manager's virtual border and button methods when the answer is false
 * or the manager is of another class.
 */
#include "ui/controls/visual_manager.h"

#include "platform/ui/canvas.h"
#include "platform/ui/system_metrics.h"

namespace Kelo {

using namespace kwin;

void CKeloVisualManager::OnDrawComboDropButton(canvas& dc, const RECT& rect, bool disabled, bool dropped,
                                               bool highlighted, const void* button) {
  CVisualManager::OnDrawComboDropButton(dc, rect, disabled, dropped, highlighted, button);
}

void CKeloVisualManager::OnDrawComboBorder(canvas& dc, const RECT& rect, bool disabled, bool dropped,
                                           bool highlighted, const void* button) {
  CVisualManager::OnDrawComboBorder(dc, rect, disabled, dropped, highlighted, button);
}

bool CKeloVisualManager::DrawComboBox(canvas&, const RECT&, const RECT&, bool, bool, bool, bool, bool) {
  // This platform has no visual-style theme for combo boxes.
  return IsThemeActive();
}

void CKeloVisualManager::DrawComboBox(CVisualManager* manager, canvas& dc, const RECT& rect, const RECT& buttonRect,
                                      bool disabled, bool borderDropped, bool borderHighlighted, bool buttonDropped,
                                      bool buttonHighlighted, const void* toolbarButton) {
  if (!manager) return;
  if (auto* own = dynamic_cast<CKeloVisualManager*>(manager))
    if (own->DrawComboBox(dc, rect, buttonRect, disabled, borderDropped, borderHighlighted, buttonDropped,
                          buttonHighlighted))
      return;
  // The layers go from the outside in. For a rect of 0, 0, 100, 20 the face-coloured frame lies at
  // 1, 1, 99, 19 and the window-coloured fill covers 2, 2, 98, 18.
  const CBrush face(GetSysColor(COLOR_BTNFACE));
  dc.FrameRect(RECT{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, &face);
  manager->OnDrawComboBorder(dc, rect, disabled, !disabled && borderDropped, !disabled && borderHighlighted,
                             toolbarButton);
  dc.FillSolidRect(RECT{rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2}, GetSysColor(COLOR_WINDOW));
  // Drawn after the fill, which would otherwise paint over a button inside the rect. A disabled
  // control is never passed on as dropped or highlighted.
  manager->OnDrawComboDropButton(dc, buttonRect, disabled, !disabled && buttonDropped,
                                 !disabled && buttonHighlighted, toolbarButton);
}

void CKeloVisualManager::InstallAsDefault() {
  // Passes a factory, not an object, so the class library makes its own instance.
  CVisualManager::SetDefaultManager([] { return std::make_unique<CKeloVisualManager>(); });
}

}  // namespace Kelo
