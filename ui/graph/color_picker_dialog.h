#pragma once
// Kelo::CKeloColorPickerDialog: the colour popup of colour buttons and
// colour cells: 40 named colours, a button for the system colour dialog, up
// to 16 remembered custom colours, an optional no-selection button and an
// optional transparency slider. A click on a cell ends it with the colour;
// a press outside ends it too, keeping a changed transparency.
//
// Items: 0-39 the palette, 40 the other-colour button, 41-56 the custom
// colours, 256 the no-selection button, 257 the slider's row.
#include <cstdint>
#include <string>

#include "platform/ui/dc.h"
#include "ui/controls/slider_ctrl.h"
#include "ui/keloview_export.h"
#include "ui/property/property_panel.h"

namespace Kelo {

struct color_4b {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

constexpr int COLOR_ITEM_OTHER = 40;
constexpr int COLOR_ITEM_CUSTOM = 41;
constexpr int COLOR_ITEM_NO_SELECT = 256;
constexpr int COLOR_ITEM_SLIDER = 257;
constexpr int COLOR_SLIDER_ID = 3004;

// The palette colour of item 0 to 39 (0x00BBGGRR) and its resource key.
KELOVIEW_API kwin::COLORREF palette_color(int item);
KELOVIEW_API const char16_t* palette_color_key(int item);

// The palette name of a colour, or "r, g, b"; also left in `out`.
KELOVIEW_API std::u16string get_color_name(kwin::COLORREF color, std::u16string& out);

class KELOVIEW_API CKeloColorPickerDialog : public CKeloPropertyPanel {
 public:
  CKeloColorPickerDialog(const kwin::POINT& at, wxWindow* owner);
  CKeloColorPickerDialog(const kwin::RECT& rect, wxWindow* owner, int alignment);
  ~CKeloColorPickerDialog() override;

  void add_no_select_button() { m_hasNoSelect = true; }
  void add_alpha_slider() { m_hasSlider = true; }

  color_4b m_color;
  bool m_noSelection = false;
  // The shared array by default; null: no custom row.
  kwin::COLORREF* m_custColors;

  // Geometry and state (client pixels).
  int item_count() const { return m_itemCount; }
  kwin::RECT item_rect(int item) const;
  int hit_test(const kwin::POINT& point) const;
  int selected_item() const { return m_selected; }
  int hot_item() const { return m_hot; }
  int pressed_item() const { return m_pressed; }
  int transparency() const { return m_transparency; }
  // The panel's window size.
  kwin::SIZE calc_win_size() override;
  // What the panel ended with (IDOK, IDCANCEL), -1 while open.
  int result() const { return m_result; }

  // The panel's operations (also driven directly by tests).
  void on_initdialog() override;
  void on_lbuttondown(kwin::UINT flags, const kwin::POINT& point) override;
  void on_lbuttonup(kwin::UINT flags, const kwin::POINT& point) override;
  void on_mousemove(kwin::UINT flags, const kwin::POINT& point) override;
  void on_paint(kwin::CDC& dc) override;
  void lbuttondown_end(kwin::UINT flags, const kwin::POINT& point) override;
  // The slider (control 3004) moved gripper `gripper` to `position`.
  void on_slider_changed(int gripper, int position);
  // The tooltip text of an item; empty for none.
  std::u16string tooltip_text(int item) const;
  CKeloSliderCtrl& slider() { return m_slider; }
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 protected:
  // The system colour dialog: false when cancelled; `color` in and out.
  virtual bool choose_other_color(kwin::COLORREF& color);
  // Escape: closed with nothing changed, a moved transparency too.
  void OnCancel() override;

 private:
  kwin::COLORREF item_color(int item) const;
  void repaint(int item);
  void show_tooltip(int item);
  void end(int result);
  void draw_button(kwin::CDC& dc, int item) const;
  void draw_cell(kwin::CDC& dc, int item) const;

  int m_itemCount = 41;
  int m_hot = -1;
  int m_selected = -1;
  int m_pressed = -1;
  int m_pressedOn = -1;
  int m_transparency = 0;
  int m_initialTransparency = 0;
  bool m_hasNoSelect = false;
  bool m_hasSlider = false;
  int m_result = -1;
  CKeloSliderCtrl m_slider;
};

}  // namespace Kelo
