#pragma once
// Kelo::CKeloVisualManager: the application's visual manager (installed by
// the main frame as the default one), and the drawing of a combo-box-like
// frame and drop button for custom controls: in the visual-style theme when
// one is active, else with the visual manager's own drawing.
#include "platform/ui/visual_manager.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloVisualManager : public kwin::CVisualManager {
 public:
  explicit CKeloVisualManager(bool temporary = false) : CVisualManager(temporary) {}

  void OnDrawComboDropButton(kwin::canvas& dc, const kwin::RECT& rect, bool disabled, bool dropped, bool highlighted,
                             const void* button) override;
  void OnDrawComboBorder(kwin::canvas& dc, const kwin::RECT& rect, bool disabled, bool dropped, bool highlighted,
                         const void* button) override;

  // The themed drawing; false without a combo-box theme (visual styles off).
  bool DrawComboBox(kwin::canvas& dc, const kwin::RECT& rect, const kwin::RECT& buttonRect, bool disabled,
                    bool focused, bool highlighted, bool buttonPressed, bool buttonHighlighted);
  // What custom controls call.
  static void DrawComboBox(kwin::CVisualManager* manager, kwin::canvas& dc, const kwin::RECT& rect,
                           const kwin::RECT& buttonRect, bool disabled, bool borderDropped, bool borderHighlighted,
                           bool buttonDropped, bool buttonHighlighted, const void* toolbarButton);

  // Makes this class the default visual manager of the class library.
  static void InstallAsDefault();
};

}  // namespace Kelo
