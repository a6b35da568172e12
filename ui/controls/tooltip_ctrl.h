#pragma once
// Kelo::CKeloToolTipCtrl: the library's own tooltip, a popup that never
// takes the activation and lets the mouse through to the windows below. Its
// owner decides when it shows and what it says: one free text, or a table of
// label, value and unit rows (rows with a label only are headings). It sits
// centred above a rectangle of the owner or at a corner of a point, may show
// after a delay, hides when the mouse leaves an area (unless the owner's
// handler keeps it) or after a delay on request, and tells the handler when
// it hides.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/win_types.h"
#include "ui/controls/control_base.h"
#include "ui/keloview_export.h"

namespace kwin {
class canvas;
struct LOGFONTW;
}  // namespace kwin

namespace Kelo {

class KELOVIEW_API CKeloToolTipCtrl : public CKeloControlBase {
 public:
  struct KELOVIEW_API tooltip_info_field {
    std::u16string label;
    std::u16string value;
    std::u16string unit;
  };

  struct KELOVIEW_API tooltip_info {
    int id = 0;
    std::u16string text;  // when not empty the fields are not used
    std::vector<tooltip_info_field> fields;
    kwin::RECT anchor_rect{0, 0, 0, 0};    // owner client coordinates
    kwin::RECT hover_rect{0, 0, -1, -1};   // left >= right: the owner's whole client area

    // Each string keeps only its part after the last line feed.
    void append_field(const std::u16string& label, const std::u16string& value, const std::u16string& unit);
    bool operator==(const tooltip_info& other) const;
    bool operator!=(const tooltip_info& other) const { return !(*this == other); }
  };

  class IToolTipEventHandler {
   public:
    virtual ~IToolTipEventHandler() = default;
    virtual void on_hidden(CKeloToolTipCtrl& tooltip) = 0;
    // False keeps the tooltip at an automatic hide.
    virtual bool allow_auto_hide(CKeloToolTipCtrl& tooltip) = 0;
  };

  // A fixed type, so that any number given as a position is a value of it.
  enum tt_pos : int { tt_top_left = 0, tt_top_right = 1, tt_bottom_left = 2, tt_bottom_right = 3 };

  // The timers of the window.
  static constexpr std::uintptr_t timer_auto_hide = 1, timer_delayed_hide = 2, timer_delayed_show = 3;

  // Column widths and the size of the contents (the window is 4 larger).
  struct layout {
    int width = 0;
    int height = 0;
    int label_column = 0;
    int value_column = 0;
    int unit_width = 0;
    int line_height = 0;
  };
  // Measures one line of text (no line breaks) in the normal or bold font.
  using line_width_fn = std::function<int(const std::u16string& line, bool bold)>;
  // The height drawing a free text into a rectangle of the given width takes.
  using text_height_fn = std::function<int(const std::u16string& text, int width)>;

  static layout compute_layout(const tooltip_info& info, bool labels_bold, int line_height,
                               const line_width_fn& line_width, const text_height_fn& text_height);
  // The widest line of a text, lines ending at a line feed or carriage return.
  static int text_width(const std::u16string& text, bool bold, const line_width_fn& line_width);
  // The window's top-left corner in the owner's client coordinates.
  static kwin::POINT window_origin(const layout& l, const tooltip_info& info, bool at_order_position,
                                   kwin::POINT order_position, tt_pos placement);
  // Draws the contents onto the rectangle of the whole window.
  static void paint(kwin::canvas& dc, const kwin::RECT& r, const tooltip_info& info, const layout& l, bool grid_lines,
                    bool labels_bold, const kwin::LOGFONTW& font);

  CKeloToolTipCtrl() = default;
  ~CKeloToolTipCtrl() override;

  bool create(kwin::HWND owner);
  void set_tooltip_info(const tooltip_info& info, bool at_order_position = false);
  void hide(bool delayed = false, int ms = 0);
  void set_order_position(kwin::POINT p, tt_pos placement) {
    m_orderPosition = p;
    m_orderPlacement = placement;
  }
  void set_auto_hide(bool autoHide);
  void set_grid_lines(bool on) { m_gridLines = on; }
  void set_labels_bold(bool on) { m_labelsBold = on; }
  void set_delay_show_interval(int ms) { m_delayShow = ms; }
  int get_delay_show_interval() const { return m_delayShow; }
  void set_event_handler(IToolTipEventHandler* handler) { m_handler = handler; }
  bool is_visible() const { return m_visible; }
  bool is_hide_pending() const { return m_hidePending; }
  const tooltip_info& last_info() const { return m_last; }
  const layout& current_layout() const { return m_layout; }

  std::u16string class_name() const override { return u"KeloToolTipCtrl"; }
  void draw_control(CKeloMemDC& dc) const override;
  bool on_timer(std::uint64_t id) override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  void hide_now();

  tooltip_info m_last;
  bool m_visible = false;
  bool m_hidePending = false;
  bool m_gridLines = false;
  bool m_labelsBold = false;
  kwin::HWND m_owner;
  layout m_layout;
  kwin::POINT m_orderPosition{0, 0};
  tt_pos m_orderPlacement = tt_bottom_left;
  bool m_autoHide = true;
  int m_delayShow = -1;
  kwin::RECT m_hoverRect{0, 0, -1, -1};
  IToolTipEventHandler* m_handler = nullptr;
};

}  // namespace Kelo
