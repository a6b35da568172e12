// Themed tabs: dragging a tab asks the parent to swap and selects the new
// place when it accepts; a refusal changes nothing; without dragging the
// control behaves as the plain one. No visual styles here: no brush.
#include <gtest/gtest.h>

#include "platform/ui/window_class.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/themed_tabs.h"

namespace themed_tabs_gui_test {

using namespace kwin;

namespace {

// Plays mouse input into a themed tab control and checks when a drag turns into a swap. Motion
// events make the control send TCN_KELO_SWAPTAB to this dialog, which records the request, then
// either refuses with 0 or moves the item itself and returns 1; only after acceptance does the
// control select the new place. The tests set accept before a drag and read swaps, the selection
// and the drag state after single events, so the order of press, motion and release matters.
class swap_dialog : public Kelo::CKeloDialog {
 public:
  swap_dialog() : CKeloDialog(105u, nullptr, false) {}
  Kelo::CKeloThemedTabCtrl tabs;
  bool accept = true;
  std::vector<std::pair<int, int>> swaps;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_NOTIFY) {
      const auto* n = reinterpret_cast<const NMHDR*>(lParam);
      if (n->code == Kelo::TCN_KELO_SWAPTAB) {
        const auto* s = reinterpret_cast<const Kelo::NMKELOSWAPTAB*>(lParam);
        swaps.emplace_back(s->from, s->to);
        EXPECT_EQ(s->hdr.hwndFrom, tabs.GetSafeHwnd());
        EXPECT_EQ(wParam, 1400u);
        // The request is already recorded here, so refused swaps show up in swaps as well, with
        // the items untouched.
        if (!accept) return 0;
        // The parent moves the items itself.
        TCITEM item;
        item.mask = TCIF_TEXT | TCIF_PARAM;
        // Text and value are read before the delete, which discards them. Inserting at s->to after
        // the removal is right in both directions: from 2 to 1, Plane, Rivers, Rain becomes Plane,
        // Rain, Rivers; from 0 to 1, A, Much longer, C becomes Much longer, A, C.
        tabs.GetItem(s->from, item);
        tabs.DeleteItem(s->from);
        tabs.InsertItem(s->to, item.text, item.lParam);
        return 1;
      }
    }
    return CKeloDialog::WindowProc(msg, wParam, lParam);
  }
};

void send(wxWindow* w, wxEventType type, const wxPoint& p, bool down) {
  wxMouseEvent e(type);
  e.SetPosition(p);
  // A synthetic event knows nothing of the real buttons, so the left button's state has to be set
  // by hand.
  e.m_leftDown = down;
  w->ProcessWindowEvent(e);
}

wxPoint centre(const RECT& r) { return wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

}  // namespace

TEST(ThemedTabsGui, DraggingTheThirdTabLeft) {
  swap_dialog dlg;
  ASSERT_EQ(dlg.Create(105u, nullptr), 1);
  dlg.GetWxWindow()->Show();
  ASSERT_TRUE(dlg.tabs.SubclassDlgItem(1400, dlg));
  EXPECT_EQ(dlg.tabs.GetBrush(), nullptr) << "no visual styles: the pages keep the dialog colours";
  for (const char16_t* t : {u"Plane", u"Rivers", u"Rain"}) dlg.tabs.InsertItem(dlg.tabs.GetItemCount(), t);
  dlg.tabs.EnableDrag(true);
  wxWindow* w = dlg.tabs.GetWxWindow();
  RECT r1, r2;
  ASSERT_TRUE(dlg.tabs.GetItemRect(1, r1));
  ASSERT_TRUE(dlg.tabs.GetItemRect(2, r2));
  EXPECT_EQ(dlg.tabs.HitTest(POINT{centre(r2).x, centre(r2).y}), 2);
  EXPECT_EQ(dlg.tabs.HitTest(POINT{-5, -5}), -1);

  send(w, wxEVT_LEFT_DOWN, centre(r2), true);
  EXPECT_EQ(dlg.tabs.GetCurSel(), 2) << "the press selects the tab";
  // Six pixels are enough to start the drag, but no swap is requested yet.
  send(w, wxEVT_MOTION, centre(r2) + wxPoint(-6, 0), true);
  EXPECT_TRUE(dlg.tabs.IsDragging());
  EXPECT_TRUE(dlg.swaps.empty());
  send(w, wxEVT_MOTION, centre(r1), true);
  EXPECT_EQ(dlg.swaps, (std::vector<std::pair<int, int>>{{2, 1}}));
  EXPECT_EQ(dlg.tabs.GetCurSel(), 1);
  EXPECT_EQ(dlg.tabs.DraggedTab(), 1);
  TCITEM item;
  item.mask = TCIF_TEXT;
  dlg.tabs.GetItem(1, item);
  EXPECT_EQ(item.text, u"Rain");
  send(w, wxEVT_LEFT_UP, centre(r1), false);
  EXPECT_FALSE(dlg.tabs.IsDragging());
  EXPECT_NE(GetCapture(), dlg.tabs.GetSafeHwnd());

  // A refused swap leaves tabs and drag state as they were.
  dlg.accept = false;
  // The tabs differ in width, so the swap moved their edges and the rectangles must be read again.
  dlg.tabs.GetItemRect(1, r1);
  RECT r0;
  dlg.tabs.GetItemRect(0, r0);
  send(w, wxEVT_LEFT_DOWN, centre(r1), true);
  send(w, wxEVT_MOTION, centre(r1) + wxPoint(-6, 0), true);
  send(w, wxEVT_MOTION, centre(r0), true);
  EXPECT_EQ(dlg.swaps.back(), std::make_pair(1, 0));
  EXPECT_EQ(dlg.tabs.GetCurSel(), 1);
  EXPECT_EQ(dlg.tabs.DraggedTab(), 1);
  // A refusal does not end the drag; the release below does.
  EXPECT_TRUE(dlg.tabs.IsDragging());
  send(w, wxEVT_LEFT_UP, centre(r0), false);

  // With dragging off a press only selects.
  dlg.tabs.EnableDrag(false);
  const std::size_t before = dlg.swaps.size();
  send(w, wxEVT_LEFT_DOWN, centre(r0), true);
  send(w, wxEVT_MOTION, centre(r1), true);
  send(w, wxEVT_LEFT_UP, centre(r1), false);
  EXPECT_EQ(dlg.tabs.GetCurSel(), 0);
  EXPECT_EQ(dlg.swaps.size(), before);
  dlg.DestroyWindow();
  kv_gui::pump(10);
}

TEST(ThemedTabsGui, NeighbourNeedsThePointerFarEnoughIn) {
  swap_dialog dlg;
  ASSERT_EQ(dlg.Create(105u, nullptr), 1);
  dlg.GetWxWindow()->Show();
  ASSERT_TRUE(dlg.tabs.SubclassDlgItem(1400, dlg));
  for (const char16_t* t : {u"A", u"Much longer", u"C"}) dlg.tabs.InsertItem(dlg.tabs.GetItemCount(), t);
  dlg.tabs.EnableDrag(true);
  wxWindow* w = dlg.tabs.GetWxWindow();
  RECT r0, r1;
  dlg.tabs.GetItemRect(0, r0);
  dlg.tabs.GetItemRect(1, r1);
  const int y = centre(r0).y;
  // The drag starts with the pointer already past the dragged tab: only
  // the neighbour can be the target, once the pointer is deep enough in it.
  send(w, wxEVT_LEFT_DOWN, wxPoint(r0.right - 1, y), true);
  send(w, wxEVT_MOTION, wxPoint(r0.right + 5, y), true);
  ASSERT_TRUE(dlg.tabs.IsDragging());
  EXPECT_TRUE(dlg.swaps.empty());
  // The swap waits until the pointer is where the dragged tab will lie afterwards. With tabs at
  // 0..30 and 30..130, the moved tab would take 100..130: x = 104 does nothing and x = 105 swaps.
  send(w, wxEVT_MOTION, wxPoint(r1.right - r0.width() + 4, y), true);
  EXPECT_TRUE(dlg.swaps.empty()) << "one pixel short";
  send(w, wxEVT_MOTION, wxPoint(r1.right - r0.width() + 5, y), true);
  EXPECT_EQ(dlg.swaps, (std::vector<std::pair<int, int>>{{0, 1}}));
  EXPECT_EQ(dlg.tabs.GetCurSel(), 1);
  send(w, wxEVT_LEFT_UP, wxPoint(r1.right - 2, y), false);
  dlg.DestroyWindow();
  kv_gui::pump(10);
}

}  // namespace themed_tabs_gui_test
