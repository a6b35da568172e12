#pragma once
// Picker buttons for dialogs: small owner-drawn push buttons that show a
// colour, a line style or a fill style and open its popup editor when their
// arrow part (the right 9 pixels) is clicked or the space key is pressed.
// The parent hears an ordinary click command only when the value changed.
#include "kernel/foundation/value_types.h"
#include "kernel/xml/xml_value_forms.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/win_types.h"
#include "ui/controls/buttons.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloPickerButton : public CKeloOwnerDrawButton {
 public:
  static constexpr int arrow_width = 9;

  void DrawItem(kwin::DRAWITEMSTRUCT* dis) override;
  // The button's content on the face shrunk by 3 pixels.
  virtual void draw_item(kwin::canvas& dc, const kwin::RECT& face, bool enabled) = 0;
  // Opens the popup below the button (screen rectangle); whether the value changed.
  virtual bool on_clicked(const kwin::RECT& button) = 0;

  void OnLButtonDown(kwin::UINT flags, kwin::POINT point);
  void OnKeyDown(kwin::UINT key, kwin::UINT repeat, kwin::UINT flags);
  bool pressed() const { return m_pressed; }
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 protected:
  void clicked();
  void repaint();

 private:
  bool m_pressed = false;
};

class KELOVIEW_API CKeloColorPicker : public CKeloPickerButton {
 public:
  static constexpr int custom_color_count = 16;
  // Shared by every colour picker and colour popup (0x00BBGGRR).
  static kwin::COLORREF m_cust_colors[custom_color_count];
  static kwin::COLORREF* get_cust_colors() { return m_cust_colors; }

  void set_color(kwin::COLORREF color);
  void set_color(const color_4<unsigned char>& color);
  kwin::COLORREF get_color() const { return m_color; }
  color_4<unsigned char> get_color4ub() const { return m_color4ub; }
  bool rgba_mode() const { return m_rgba; }

  void draw_item(kwin::canvas& dc, const kwin::RECT& face, bool enabled) override;
  bool on_clicked(const kwin::RECT& button) override;

 private:
  friend KELOVIEW_API void DDX_Control(kwin::CDataExchange*, int, CKeloColorPicker&, kwin::COLORREF&);
  friend KELOVIEW_API void DDX_Control(kwin::CDataExchange*, int, CKeloColorPicker&, color_4<unsigned char>&,
                                       unsigned char);
  // Stores the RGB (repainting when it differs) and leaves alpha mode.
  void take_rgb(kwin::COLORREF color);
  kwin::COLORREF m_color = 0xFFFFFF;
  color_4<unsigned char> m_color4ub{255, 255, 255, 255};
  bool m_rgba = false;
};

class KELOVIEW_API CKeloLineStylePicker : public CKeloPickerButton {
 public:
  void set_linestyle(const shape_line_style& style);
  const shape_line_style& get_linestyle() const { return m_style; }
  void draw_item(kwin::canvas& dc, const kwin::RECT& face, bool enabled) override;
  bool on_clicked(const kwin::RECT& button) override;

 private:
  shape_line_style m_style{0, 1, {0, 0, 0, 255}};
};

class KELOVIEW_API CKeloFillStylePicker : public CKeloPickerButton {
 public:
  void set_fillstyle(const shape_fill_style& style);
  const shape_fill_style& get_fillstyle() const { return m_style; }
  void draw_item(kwin::canvas& dc, const kwin::RECT& face, bool enabled) override;
  bool on_clicked(const kwin::RECT& button) override;

 private:
  shape_fill_style m_style{0, 0, {0, 0, 0, 255}};
};

// Each binds the picker to the dialog's control, then moves the value.
KELOVIEW_API void DDX_Control(kwin::CDataExchange* dx, int id, CKeloColorPicker& picker, kwin::COLORREF& value);
KELOVIEW_API void DDX_Control(kwin::CDataExchange* dx, int id, CKeloColorPicker& picker,
                              color_4<unsigned char>& value);
// Only the RGB goes to the picker; saving gives the member this alpha.
KELOVIEW_API void DDX_Control(kwin::CDataExchange* dx, int id, CKeloColorPicker& picker,
                              color_4<unsigned char>& value, unsigned char alpha);
KELOVIEW_API void DDX_Control(kwin::CDataExchange* dx, int id, CKeloLineStylePicker& picker,
                              shape_line_style& value);
KELOVIEW_API void DDX_Control(kwin::CDataExchange* dx, int id, CKeloFillStylePicker& picker,
                              shape_fill_style& value);

}  // namespace Kelo
