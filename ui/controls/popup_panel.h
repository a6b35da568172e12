#pragma once
// Kelo::CKeloPopupPanel: a popup window with a thin border that drops down
// below (or above) an anchor and closes itself when the user turns to
// something else: a press outside it counts as losing the activation (the
// panel holds the mouse while shown, as popups of ours are never activated)
// and the keys pressed while it is shown are offered to it first.
// Kelo::CKeloPopupSlider: such a panel holding one slider from 0 to 100,
// reporting moves and its end to a notify window.
#include <cstdint>

#include "platform/ui/window.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/controls/slider_ctrl.h"
#include "ui/keloview_export.h"

namespace Kelo {

// Where a popup of the given size opens for the anchor (screen
// coordinates): below it, above when it would reach the work area's bottom;
// from the anchor's left (not left of the work area), right-aligned with the
// anchor when it would reach the work area's right. An empty work area
// places it below the anchor's left.
KELOVIEW_API kwin::POINT popup_origin(const kwin::RECT& anchor, const kwin::SIZE& size, const kwin::RECT& workArea);

class KELOVIEW_API CKeloPopupPanel : public CKeloSyncActiveWnd<kwin::CWnd> {
 public:
  static constexpr kwin::COLORREF no_color = 0xFFFFFFFF;

  CKeloPopupPanel();
  ~CKeloPopupPanel() override;

  // rect: the client rectangle wanted; the window gets a one-pixel border.
  bool Create(const kwin::RECT& rect, kwin::HWND owner);
  // Shows the panel at popup_origin for the anchor (screen coordinates).
  void Popup(const kwin::RECT& anchor);
  void SetBackColor(kwin::COLORREF color) { m_backColor = color; }
  kwin::COLORREF GetBackColor() const { return m_backColor; }
  // Takes the window away; the toolkit deletes it once the current event is
  // done (a popup may end from its own key press or close message).
  virtual void DestroyPanel();
  // A key pressed while the panel is shown, before the window with the
  // focus sees it (the panel never takes the focus); true takes the key.
  virtual bool PreTranslateMessage(kwin::UINT, kwin::WPARAM, kwin::LPARAM) { return false; }

  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 protected:
  // A press of the mouse while the panel holds it, in client coordinates:
  // outside the panel it loses the activation; inside, the child under the
  // point takes the press.
  void on_held_press(kwin::UINT msg, kwin::WPARAM flags, const kwin::POINT& point);

 private:
  void paint();
  kwin::COLORREF m_backColor = no_color;
};

class KELOVIEW_API CKeloPopupSlider : public CKeloPopupPanel {
 public:
  // What the notify window hears (wParam): the popup ends (lParam: low word
  // cancelled, high word closed by losing the activation), or the slider
  // moved (lParam: the slider's notification record).
  static constexpr kwin::WPARAM notify_end = 0, notify_moved = 1;

  void SetNotifyMessage(kwin::CWnd* window, kwin::UINT message) {
    m_notifyWnd = window;
    m_notifyMsg = message;
  }
  void SetRange(int min, int max);
  void SetPos(int pos);
  int GetPos() const;
  void SetBackColor(kwin::COLORREF color);
  CKeloSliderCtrl& slider() { return m_slider; }
  void DestroyPanel() override;

  // Enter ends the popup, Escape cancels it; both are taken.
  bool PreTranslateMessage(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  void report(kwin::WPARAM what, kwin::LPARAM detail);

  CKeloSliderCtrl m_slider;
  kwin::CWnd* m_notifyWnd = nullptr;
  kwin::UINT m_notifyMsg = 0;
};

}  // namespace Kelo
