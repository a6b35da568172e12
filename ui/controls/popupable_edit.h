#pragma once
// Kelo::CKeloPopupableEditCtrl: a text field drawn like a combo box. The
// text can be edited in place; the drop button asks the parent to show a
// popup of its own for the value (-3501, a non-zero answer keeps the button
// pressed until EndPopup). The end of in-place editing is told too (-3500).
#include <cstdint>
#include <string>

#include "ui/controls/control_base.h"
#include "ui/controls/control_templates.h"
#include "ui/controls/inline_editor.h"
#include "ui/keloview_export.h"

namespace Kelo {

struct NMKELOPOPUPEDIT {
  kwin::NMHDR hdr;
  bool cancelled = false;
};

class KELOVIEW_API CKeloPopupableEditCtrl : public CKeloFlatControl<CKeloControlBase> {
 public:
  static constexpr kwin::UINT notify_edit_end = static_cast<kwin::UINT>(-3500),
                              notify_popup = static_cast<kwin::UINT>(-3501);
  static constexpr int editor_id = 1;
  enum part : int { part_none = 0, part_value = 1, part_button = 2 };

  CKeloPopupableEditCtrl();
  ~CKeloPopupableEditCtrl() override;

  std::uint32_t GetEditStyle() const { return m_editStyle; }
  void SetEditStyle(std::uint32_t style) { m_editStyle = style; }
  void EndPopup();
  // The control's text (its window text); redrawn.
  void SetText(const std::u16string& text);
  std::u16string GetText() const { return GetWindowText(); }

  bool is_editing() const { return m_editor.exists(); }
  bool is_popped_up() const { return m_poppedUp; }
  int hover_part() const { return m_hover; }
  CKeloInlineEditor& editor() { return m_editor; }
  const kwin::RECT& value_rect() const { return m_valueRect; }
  const kwin::RECT& button_rect() const { return m_buttonRect; }

  bool StartEdit();
  void EndEdit(bool cancelled);

  bool PreTranslateMessage(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam);
  std::u16string class_name() const override { return u"KeloPopupableEditCtrl"; }
  void draw_control(CKeloMemDC& dc) const override;
  bool on_lbutton_down(std::uint32_t flags, const kwin::POINT& point) override;
  bool on_lbutton_up(std::uint32_t, const kwin::POINT&) override { return true; }
  bool on_set_focus(kwin::HWND losing) override;
  bool on_kill_focus(kwin::HWND gaining) override;
  bool on_mouse_move(std::uint32_t flags, const kwin::POINT& point) override;
  bool on_setcursor(kwin::HWND window, kwin::UINT hitTest, kwin::UINT message) override;
  bool OnStateChange(std::uint32_t clear, std::uint32_t set) override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  CKeloInlineEditor m_editor;
  std::uint32_t m_editStyle = 0;
  mutable int m_hover = part_none;
  mutable kwin::RECT m_buttonRect;
  mutable kwin::RECT m_valueRect;
  bool m_guard = false;
  bool m_poppedUp = false;
};

}  // namespace Kelo
