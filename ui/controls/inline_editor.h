#pragma once
// Kelo::CKeloInlineEditor: the edit a custom control opens over its value
// while the user types: Tab, Enter and Escape go to the control's handler
// (taken when it answers true), and losing the focus is told to the parent
// as EN_KILLFOCUS, posted so that the control ends editing outside the
// toolkit's focus change.
#include <functional>

#include "ui/controls/edit_ctrl.h"
#include "ui/keloview_export.h"

namespace Kelo {

constexpr kwin::UINT EN_KILLFOCUS = 0x0200;

class KELOVIEW_API CKeloInlineEditor : public CKeloEditCtrl {
 public:
  using CKeloEditCtrl::CKeloEditCtrl;
  ~CKeloInlineEditor() override;

  std::function<bool(kwin::UINT vk)> on_key;

  bool exists() const { return GetWxWindow() != nullptr; }
  // Takes the window away; the toolkit deletes it once the current event is
  // done (the editor may be ended from its own key press).
  void destroy();
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;
};

}  // namespace Kelo
