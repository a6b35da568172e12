// The paged list as drawn (a page of texts, the selected row, the last page
// with background below its rows) and its clicks told to the parent.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/mem_dc.h"
#include "ui/controls/paged_list_ctrl.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"

namespace paged_list_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

// Plays the parent of a paged list of 25 items, ten to a page. The list keeps no cell texts: it
// asks for each by WM_NOTIFY, and the host makes them up from item and column and records the
// clicks it is told of. The host must therefore be attached to the panel before the list is
// created or drawn. Pages are then drawn into a canvas and compared with kept pictures.
class host : public CWnd {
 public:
  std::vector<std::pair<UINT, int>> notices;
  LRESULT WindowProc(UINT msg, WPARAM, LPARAM lParam) override {
    if (msg != WM_NOTIFY) return 0;
    auto* h = reinterpret_cast<NMHDR*>(lParam);
    if (h->code == KPLN_GETTEXT) {
      auto* t = reinterpret_cast<KeloPagedListGetText*>(h);
      if (t->column == 2) return 0;  // left empty
      // Item 3 reads "Gauge 3" and "Level 3.5 m". Only the last digit is used, so item 23 gives
      // the same texts.
      t->text = (t->column == 0 ? u"Gauge " : u"Level ") + std::u16string(1, char16_t(u'0' + t->item % 10)) +
                (t->column == 1 ? u".5 m" : u"");
      return 1;
    }
    if (h->code == KPLN_CLICK || h->code == KPLN_DBLCLK)
      notices.push_back({h->code, reinterpret_cast<KeloPagedListItem*>(h)->item});
    return 0;
  }
};

// Draws into the list's own memory context and copies from there, so the picture does not depend
// on a screen paint. The canvas must have the list's client size.
void snapshot(CKeloPagedListCtrl& list, image_canvas& out) {
  const SIZE s = list.client_size();
  list.draw_control(list.get_memdc());
  out.BitBlt(0, 0, s.cx, s.cy, &list.get_memdc(), 0, 0, SRCCOPY);
}

}  // namespace

TEST(PagedListGui, PageDrawnAndClicks) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "paged", wxPoint(40, 40), wxSize(420, 260));
  wxPanel* panel = new wxPanel(frame);
  frame->Show();
  host parent;
  parent.Attach(panel);
  kv_gui::pump(20);
  CKeloPagedListCtrl list;
  ASSERT_TRUE(list.create(WS_CHILD | WS_VISIBLE, {0, 0, 400, 216}, handle_of(panel), 77));
  // The second argument is a share of the width: 1, 1 and 2 over 400 pixels give 100, 100 and 200,
  // as checked after the first drawing.
  list.appned_column(u"Gauge", 1);
  list.appned_column(u"Level", 1);
  list.appned_column(u"Note", 2);
  list.set_label_height(20);
  list.set_item_count_per_page(10);
  list.set_items(25, 9);
  list.set_colors(RGB(255, 255, 255), RGB(0, 0, 0), RGB(160, 176, 208), RGB(240, 244, 250), RGB(192, 192, 192),
                  RGB(0, 0, 0), RGB(0, 0, 128));
  // Integer division: 196 / 10 gives rows of 19 pixels, with 6 left over at the bottom.
  const int row = (216 - 20) / 10;
  // y is 20 + 57 + 9 = 86, the middle of row 3, which covers 77 to 95.
  list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 20 + 3 * row + row / 2));
  list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(30, 20 + 3 * row + row / 2));
  EXPECT_EQ(parent.notices, (std::vector<std::pair<UINT, int>>{{KPLN_CLICK, 3}, {KPLN_DBLCLK, 3}}));
  EXPECT_EQ(list.get_selected_index(), 3u);
  EXPECT_TRUE(list.is_visible_selected());
  // Below the rows nothing is hit.
  list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 5));
  EXPECT_EQ(parent.notices.size(), 2u);

  image_canvas first(list.client_size().cx, list.client_size().cy);
  snapshot(list, first);
  EXPECT_EQ(list.column_width(0), 100);
  EXPECT_EQ(list.column_width(2), 200);
  EXPECT_TRUE(kv_test::matches_golden(first, KELO_GUI_TEST_DATA, "paged_list_page"));

  // Two steps lead from items 0-9 to items 20-24. The selection stays on item 3, which is no
  // longer on the page.
  list.move_next_page();
  list.move_next_page();
  EXPECT_FALSE(list.is_visible_selected());
  image_canvas last(list.client_size().cx, list.client_size().cy);
  snapshot(list, last);
  EXPECT_TRUE(kv_test::matches_golden(last, KELO_GUI_TEST_DATA, "paged_list_last_page"));
  // The rows of the last page end after five; the rest is background.
  EXPECT_EQ(last.pixel(200, 20 + 7 * row) & 0xFFFFFF, 0xFFFFFFu);
  // The host lets go of the panel before the frame destroys it; the pump then gives the pending
  // destruction time to run.
  parent.Detach();
  frame->Destroy();
  kv_gui::pump(10);
}

}  // namespace paged_list_gui_test
