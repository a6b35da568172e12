#pragma once
// Kelo::CKeloStratumPanelBase: the popup panels that choose one style
// attribute with a click are a vertical list of equal items on the property
// panel, with hover and press feedback. A press that is released on the item
// it began on chooses it; released elsewhere it chooses nothing.
#include "platform/ui/dc.h"
#include "ui/keloview_export.h"
#include "ui/property/property_panel.h"

namespace Kelo {

class KELOVIEW_API CKeloStratumPanelBase : public CKeloPropertyPanel {
 public:
  // width: of an item, 120 when 0 or less.
  CKeloStratumPanelBase(const kwin::POINT& at, kwin::CWnd* owner, int width);
  CKeloStratumPanelBase(const kwin::RECT& anchor, int alignment, kwin::CWnd* owner, int width);

  kwin::SIZE calc_win_size() override;
  void on_lbuttondown(kwin::UINT flags, const kwin::POINT& point) override;
  void on_lbuttonup(kwin::UINT flags, const kwin::POINT& point) override;
  void on_mousemove(kwin::UINT flags, const kwin::POINT& point) override;
  void on_paint(kwin::CDC& dc) override;

  virtual int get_item_count() const = 0;
  virtual void draw_item(kwin::CDC* dc, const kwin::RECT& item, int index) const = 0;
  virtual void on_item_click(int index) = 0;
  virtual int get_selected_index() const { return -1; }

  void item_rect(int index, kwin::RECT& out) const;
  void item_invalidate(int index, bool erase);
  // Ends the panel: IDOK, or IDCANCEL when cancel.
  void end_dialog(bool cancel);
  // The item under a client point, -1 for none.
  int hit_item(const kwin::POINT& point) const;

  int width() const { return m_width; }
  int item_height() const { return m_itemHeight; }
  int hover_index() const { return m_hoverIndex; }
  int pressed_index() const { return m_pressedIndex; }
  int pressed_inside_index() const { return m_pressedInsideIndex; }
  // What end_dialog ended with; -1 while open.
  int result() const { return m_result; }
  // Runs a second panel beside an item of this one and takes the mouse back
  // when it ends; answers its result.
  std::intptr_t run_beside(CKeloPropertyPanel& panel);

 protected:
  // The item's rectangle in screen coordinates (the anchor of a second panel).
  kwin::RECT item_screen_rect(int index) const;

 private:
  int m_width;
  int m_itemHeight;
  int m_hoverIndex = -1;
  int m_pressedInsideIndex = -1;
  int m_pressedIndex = -1;
  int m_selectedPaintIndex = -1;
  int m_result = -1;
};

}  // namespace Kelo
