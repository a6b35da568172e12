#pragma once
// Kelo::CKeloRatioCtrl: a ratio between 0 and 1 shown as a whole percentage
// in a small combo-box-like field with a label in front. Clicking the value
// (or tabbing in) opens an inline editor; the drop button pops up a slider
// from 0 to 100 below the field. Every change is offered to the parent
// (WM_NOTIFY -3000), which may rewrite the value.
#include <string>

#include "platform/ui/canvas.h"
#include "platform/ui/window.h"
#include "ui/controls/control_templates.h"
#include "ui/controls/inline_editor.h"
#include "ui/controls/popup_panel.h"
#include "ui/keloview_export.h"

namespace Kelo {

struct NMKELORATIO {
  kwin::NMHDR hdr;
  bool tracking = false;  // the value is still being dragged
  bool closing = false;   // the popup closed by losing activation or by the drop button
  float value = 0;
};

// The ratio's texts: "%.0f%%" of value x 100, and the leading number of a
// text / 100; both kept within [0, 1] (NaN and values not above 0 give 0).
KELOVIEW_API float ratio_clamp(float value);
KELOVIEW_API std::u16string ratio_text(float value);
KELOVIEW_API float ratio_from_text(const std::u16string& text);

class KELOVIEW_API CKeloRatioCtrl : public CKeloFlatControl<kwin::CWnd> {
 public:
  static constexpr kwin::UINT notify_code = static_cast<kwin::UINT>(-3000);
  static constexpr kwin::UINT popup_message = 0x8001;  // WM_APP + 1
  static constexpr int editor_id = 1000;
  enum part : int { part_none = 0, part_value = 1, part_button = 2 };

  CKeloRatioCtrl();
  ~CKeloRatioCtrl() override;

  bool Create(const kwin::RECT& rect, kwin::HWND parent, kwin::UINT id);
  void SetValue(float value);
  float GetValue() const { return m_value; }
  void SetLabel(const std::u16string& label);
  const std::u16string& GetLabel() const { return m_label; }
  // The width a tool bar gives the control for that label.
  static int CalcWidth(const std::u16string& label);

  bool is_editing() const { return m_editor.exists(); }
  bool is_popped_up() const { return m_popup.GetSafeHwnd() != kwin::HWND{}; }
  CKeloPopupSlider& popup() { return m_popup; }
  CKeloInlineEditor& editor() { return m_editor; }
  int hover_part() const { return m_hover; }
  // The rectangles of the last paint (client coordinates).
  const kwin::RECT& value_rect() const { return m_valueRect; }
  const kwin::RECT& button_rect() const { return m_buttonRect; }
  // Draws the client area of that size and keeps the hit rectangles.
  void paint_into(kwin::canvas& dc, const kwin::SIZE& client);

  void OpenPopup();
  void StartEdit();
  void EndEdit(bool apply);

  bool PreTranslateMessage(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam);
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  float offer(float value, bool tracking, bool closing);
  void EndPopup(bool cancelled, bool closing);
  void on_lbutton_down(const kwin::POINT& p);
  void on_mouse_move(const kwin::POINT& p);
  void repaint();

  CKeloInlineEditor m_editor;
  kwin::RECT m_buttonRect;
  kwin::RECT m_valueRect;
  bool m_guard = false;
  float m_value = 0;
  std::u16string m_label;
  float m_savedValue = 0;
  CKeloPopupSlider m_popup;
  int m_hover = part_none;
};

}  // namespace Kelo
