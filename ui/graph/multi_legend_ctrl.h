#pragma once
// Kelo::CKeloMultiLegendCtrl: every legend the modules added, stacked: a
// caption bar per legend with an optional pattern button, and under it the
// rows of the active pattern. Legends with equal settings show once, as a
// group. Legends collapse and expand with a short slide, and the control
// prints a set of legends into columns on a page.
#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include "kernel/foundation/value_types.h"
#include "platform/ui/canvas.h"
#include "ui/controls/control_base.h"
#include "ui/graph/legend_connector.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloPrintLayout;
class CKeloMultiLegendPrintContext;

class KELOVIEW_API CKeloMultiLegendCtrl : public CKeloControlBase {
 public:
  using connector_list = CKeloLegendConnectorImpl::group;
  enum item_state : int { state_shown = 0, state_opening = 1, state_hidden = 2, state_closing = 3 };
  enum hit_part : int { part_caption = 0, part_button = 1, part_rows = 2 };
  enum : std::uintptr_t { timer_animation = 1, timer_delay = 2 };

  struct legend_item {
    connector_list connectors;
    int state = state_shown;
    int height = 0;
    int step = 0;
    std::uint32_t start = 0;
  };
  struct hittest_info {
    connector_list* item = nullptr;
    int part = part_caption;
    kwin::RECT rect{0, 0, 0, 0};
    bool operator==(const hittest_info& o) const { return item == o.item && part == o.part; }
  };
  struct LegendItemInfo {
    legend_item* item;
    kwin::SIZE size;
    kwin::RECT rect;
  };

  CKeloMultiLegendCtrl();
  ~CKeloMultiLegendCtrl() override;

  bool empty() const { return m_items.empty(); }
  bool add_legend(CKeloLegendConnectorImpl* connector, bool show, bool immediately);
  void remove_legend(CKeloLegendConnectorImpl* connector);
  bool show_legend(CKeloLegendConnectorImpl* connector, bool show);
  void refresh_item(CKeloLegendConnectorImpl* connector);
  // Prints the items holding any of the connectors into columns from the
  // right edge of the layout's page rectangle, which then ends left of them;
  // a reserved area (may be null) is moved into the page's bottom right.
  void print(kwin::canvas& printer, CKeloPrintLayout& layout, const connector_list& connectors,
             rect2i* reserved, int column_mm);

  const std::list<legend_item>& items() const { return m_items; }
  int row_height() const { return m_rowHeight; }
  int full_rows_height(const legend_item& item) const;
  int scroll_pos() const { return m_scrollPos; }
  int scroll_range() const { return m_scrollRange; }
  // Whether the vertical scroll bar shows (the legends are taller than the window).
  bool scroll_bar_visible() const;
  bool animating() const { return m_animating; }

  // The whole picture of the control at a client size (what the window
  // shows; tests paint it on an image).
  void paint(kwin::canvas& dc, kwin::SIZE client) const;
  hittest_info hit_test(kwin::POINT p, bool with_rows) const;
  // A choice from the pattern menu of a group: pattern p + 1, or the
  // setting command; anything else closes the menu doing nothing.
  void choose_from_menu(connector_list& group, unsigned id);
  static constexpr unsigned setting_menu_id = 1000;

  // Without a window: the size the control lays out in.
  void set_view_size(kwin::SIZE size) { m_viewSize = size; }
  // The tick source of the animation (milliseconds).
  void set_clock(std::function<std::uint32_t()> clock) { m_clock = std::move(clock); }

  std::u16string class_name() const override;
  void init_control() override;
  void draw_control(CKeloMemDC& dc) const override;
  bool on_lbutton_down(std::uint32_t flags, const kwin::POINT& point) override;
  bool on_lbutton_dblclk(std::uint32_t flags, const kwin::POINT& point) override;
  bool on_vscroll(std::uint32_t code, std::uint32_t position) override;
  bool on_mouse_wheel(std::uint32_t flags, std::int16_t delta, kwin::POINT point) override;
  bool on_mouse_move(std::uint32_t flags, const kwin::POINT& point) override;
  bool on_timer(std::uint64_t id) override;

  // Scrolling with a line count (1 from the scroll bar, the wheel's lines).
  void vscroll(std::uint32_t code, int track, double lines);
  // The wheel's line count (the system's, 3 by default).
  void set_wheel_lines(int lines) { m_wheelLines = lines; }

 private:
  int draw_legend(kwin::canvas& dc, int y, const legend_item& item, kwin::SIZE client) const;
  std::u16string caption_of(const CKeloLegendConnectorImpl& c) const;
  kwin::SIZE view_size() const;
  // The stacked height of every legend.
  int content_height() const;
  // Shows the scroll bar when the legends are taller than the window, at the
  // right edge, with the range, page and position of the view.
  void sync_scroll_bar();
  void redraw();
  void start_animation(legend_item& item, int state);
  void regroup();
  legend_item* item_of(const CKeloLegendConnectorImpl* c);
  legend_item* item_of_list(const connector_list* list);
  kwin::SIZE print_size(const legend_item& item, CKeloMultiLegendPrintContext& pc) const;
  void print_item(kwin::canvas& printer, CKeloMultiLegendPrintContext& pc, const legend_item& item,
                  const kwin::RECT& r) const;

  std::list<legend_item> m_items;
  int m_rowHeight = 17;
  hittest_info m_hover;
  bool m_animating = false;
  connector_list* m_menuGroup = nullptr;

  kwin::SIZE m_viewSize{200, 400};
  int m_scrollPos = 0;
  int m_scrollRange = 0;
  int m_wheelLines = 3;
  kwin::HWND m_scrollBar;
  std::function<std::uint32_t()> m_clock;
};

// The pattern menu's entry that opens the setting dialog: the caption of the
// UI manager's "legendSetting" command once it is known.
KELOVIEW_API std::u16string& legend_setting_caption();

// Two connectors group when their legends are equal without their styles
// and their names are equal.
KELOVIEW_API bool same_legend_settings(const CKeloLegendConnectorImpl& a, const CKeloLegendConnectorImpl& b);

}  // namespace Kelo
