#pragma once
// Kelo::CKeloPagedListCtrl: a custom-drawn list that shows a large number of
// items one page at a time. The host says how many items there are and
// supplies each cell's text on demand (or draws the cell itself); the
// control keeps no item data. Columns share the width by weight.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/gdi_objects.h"
#include "platform/ui/window.h"
#include "ui/controls/control_base.h"
#include "ui/keloview_export.h"

namespace kwin {
class CDC;
}

namespace Kelo {

// Notification codes sent to the parent (WM_NOTIFY).
constexpr kwin::UINT KPLN_GETTEXT = static_cast<kwin::UINT>(-3400);
constexpr kwin::UINT KPLN_CLICK = static_cast<kwin::UINT>(-3401);
constexpr kwin::UINT KPLN_DBLCLK = static_cast<kwin::UINT>(-3402);
constexpr kwin::UINT KPLN_CUSTOMDRAW = static_cast<kwin::UINT>(-3403);

struct KeloPagedListGetText {
  kwin::NMHDR hdr;
  int item = 0;
  int column = 0;
  unsigned page = 0;
  unsigned page_count = 0;
  std::int64_t value = 0;
  std::u16string text;  // filled by the host
};

struct KeloPagedListItem {
  kwin::NMHDR hdr;
  int item = 0;
};

struct KeloPagedListCustomDraw {
  kwin::NMHDR hdr;
  kwin::CDC* dc = nullptr;
  kwin::RECT cell;
  int item = 0;
  int column = 0;
  unsigned page = 0;
  unsigned page_count = 0;
  std::int64_t value = 0;
};

// Widths of columns sharing `width` by weight, as the header lays them out
// (each edge rounded from the running sum, so the widths add up to width).
KELOVIEW_API std::vector<int> paged_list_column_widths(const std::vector<double>& weights, int width);

class KELOVIEW_API CKeloPagedListCtrl : public CKeloControlBase {
 public:
  explicit CKeloPagedListCtrl(CKeloMemDC* sharedSurface = nullptr);
  ~CKeloPagedListCtrl() override;

  std::u16string class_name() const override { return u"Kelo::KeloPagedListCtrl"; }
  void init_control() override;
  void draw_control(CKeloMemDC& dc) const override;
  bool on_lbutton_down(std::uint32_t flags, const kwin::POINT& point) override;
  bool on_lbutton_dblclk(std::uint32_t flags, const kwin::POINT& point) override;
  void on_setfont(const void* font) override;

  void appned_column(const char16_t* title, double weight);
  void set_items(unsigned count, std::int64_t value);
  void clear_items();
  void set_label_height(int height);
  void set_item_count_per_page(int count);
  void set_colors(kwin::COLORREF background, kwin::COLORREF headerText, kwin::COLORREF headerBottom,
                  kwin::COLORREF headerTop, kwin::COLORREF grid, kwin::COLORREF itemText,
                  kwin::COLORREF selectedText);
  void enable_custom_draw(bool enable);

  unsigned get_selected_index() const;
  bool is_visible_selected() const;
  unsigned get_page_count() const;
  unsigned get_page() const;
  bool can_move_prev_page() const;
  bool can_move_next_page() const;
  void move_prev_page();
  void move_next_page();

  // For tests and hosts that lay out around the control.
  int label_height() const;
  unsigned items_per_page() const;
  unsigned item_count() const;
  // Column widths as the last drawing computed them.
  int column_width(int column) const;
  int column_count() const;

  struct impl;

 private:
  bool hit_item(const kwin::POINT& point, kwin::UINT code);

  std::unique_ptr<impl> m_impl;
};

}  // namespace Kelo
