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
  CKeloToolBarComboBoxButton();
  CKeloToolBarComboBoxButton(kwin::UINT id, int image);
  ~CKeloToolBarComboBoxButton() override;
  CKeloToolBarComboBoxButton(const CKeloToolBarComboBoxButton&) = delete;
  CKeloToolBarComboBoxButton& operator=(const CKeloToolBarComboBoxButton&) = delete;
  static std::unique_ptr<CKeloToolBarComboBoxButton> CreateObject() {
    return std::make_unique<CKeloToolBarComboBoxButton>();
  }
  kwin::CMFCToolBarComboBoxEdit* CreateEdit(kwin::CWnd* parent, const kwin::RECT& rect, kwin::DWORD style) override;

  // The live button of a command whose combo box exists, or null.
  static CKeloToolBarComboBoxButton* GetByCmd(kwin::UINT id);
  // The combo box window (null without one).
  kwin::HWND GetHwnd();
  // Enables or disables the combo box and its edit field.
  void EnableWindow(bool enable);
  // Either of them visible.
  bool IsWindowVisible();
  // The combo box, its edit field or a child of either.
  bool IsOwnerOf(kwin::HWND window);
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
