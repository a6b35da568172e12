#pragma once
// Tool-bar items of the frame: Kelo::CKeloToolBarComboBoxButton, whose edit
// field (Kelo::CKeloToolBarComboBoxEdit) tells the combo box's owner about
// Enter (1000), Escape (1001) and losing the focus (CBN_KILLFOCUS) as
// commands of the button; and Kelo::CKeloToolbarLabelButton, a text-only
// button that is never drawn greyed.
#include <memory>
#include <string>

#include "platform/ui/toolbar_button.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloToolBarComboBoxEdit : public kwin::CMFCToolBarComboBoxEdit {
 public:
  static constexpr int notify_enter = 1000, notify_escape = 1001, notify_kill_focus = 4;

  explicit CKeloToolBarComboBoxEdit(kwin::CMFCToolBarComboBoxButton& button) : m_button(button) {}
  bool PreTranslateMessage(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 protected:
  // Posts the command to the combo box's owner (its parent); false without
  // a combo box.
  bool NotifyCommand(int code);

 private:
  kwin::CMFCToolBarComboBoxButton& m_button;
};

class KELOVIEW_API CKeloToolBarComboBoxButton : public kwin::CMFCToolBarComboBoxButton {
 public:
  using CMFCToolBarComboBoxButton::CMFCToolBarComboBoxButton;
  static std::unique_ptr<CKeloToolBarComboBoxButton> CreateObject() {
    return std::make_unique<CKeloToolBarComboBoxButton>();
  }
  kwin::CMFCToolBarComboBoxEdit* CreateEdit(kwin::CWnd* parent, const kwin::RECT& rect, kwin::DWORD style) override;
};

class KELOVIEW_API CKeloToolbarLabelButton : public kwin::CMFCToolBarButton {
 public:
  CKeloToolbarLabelButton() = default;
  CKeloToolbarLabelButton(kwin::UINT id, const char16_t* text);
  static std::unique_ptr<CKeloToolbarLabelButton> CreateObject() { return std::make_unique<CKeloToolbarLabelButton>(); }

  void OnDraw(kwin::canvas& dc, const kwin::RECT& rect, bool highlighted) override;
  void SetStyle(kwin::UINT style) override { m_nStyle = style; }
};

}  // namespace Kelo
