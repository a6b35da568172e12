// Flat controls as windows: hovering and focusing an edit or its buddy spin
// button highlights both, a spin button whose buddy is disabled is drawn
// disabled, a flat static bound to a dialog's static keeps its type and
// becomes owner-drawn; and the looks (combo box normal, hovered and open,
// spin buttons, edit frames, statics) against a kept picture; and the live
// windows (a flat edit with its spin button, a flat combo box with its list
// open) as the X server shows them.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/window_pos.h"
#include "ui/base/ui_config.h"
#include "ui/controls/flat_controls.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"

namespace flat_controls_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

struct owner_frame {
  wxFrame* frame;
  wxPanel* panel;
  owner_frame() {
    frame = new wxFrame(nullptr, wxID_ANY, "flat", wxPoint(30, 30), wxSize(400, 240));
    panel = new wxPanel(frame);
    frame->Show();
    kv_gui::pump(30);
  }
  ~owner_frame() {
    frame->Destroy();
    kv_gui::pump(10);
  }
  HWND hwnd() const { return handle_of(panel); }
};

template <class T>
void make(T& ctrl, const char16_t* cls, const char16_t* text, DWORD style, const RECT& r, HWND parent, int id) {
  CWnd maker;
  ASSERT_TRUE(maker.CreateEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, r, parent, id));
  const HWND h = maker.GetSafeHwnd();
  maker.Detach();
  ASSERT_TRUE(ctrl.SubclassWindow(h));
}

}  // namespace

TEST(FlatControlsGui, HoverAndFocusHighlightTheBuddies) {
  owner_frame owner;
  CKeloFlatEditCtrl edit;
  CKeloFlatSpinButtonCtrl spin;
  make(edit, u"Edit", u"12", 0, {20, 20, 100, 42}, owner.hwnd(), 90);
  make(spin, u"msctls_updown32", u"", UDS_ALIGNRIGHT, {100, 20, 116, 42}, owner.hwnd(), 91);
  edit.SetBuddySpin(&spin);
  const COLORREF plain = flat_colors::current().window, lit = flat_colors::current().highlight_frame;
  EXPECT_EQ(edit.border_color(), plain);

  wxUIActionSimulator sim;
  const POINT over_spin = ClientToScreen(spin.GetSafeHwnd(), {8, 5});
  sim.MouseMove(over_spin.x, over_spin.y);
  ASSERT_TRUE(kv_gui::pump_until([&] { return spin.flat_state() != 0; }));
  EXPECT_EQ(edit.border_color(), lit) << "the spin button's hover lights the edit's frame";
  const POINT away = ClientToScreen(owner.hwnd(), {300, 180});
  sim.MouseMove(away.x, away.y);
  ASSERT_TRUE(kv_gui::pump_until([&] { return spin.flat_state() == 0; }));
  EXPECT_EQ(edit.border_color(), plain);

  SetFocus(edit.GetSafeHwnd());
  ASSERT_TRUE(kv_gui::pump_until([&] { return edit.flat_state() == CKeloFlatEditCtrl::has_focus; }));
  EXPECT_EQ(edit.border_color(), lit);

  // A disabled buddy draws the spin button disabled.
  EnableWindow(edit.GetSafeHwnd(), false);
  image_canvas c(16, 22);
  spin.paint(c, {0, 0, 16, 22}, 0);
  EXPECT_EQ(c.pixel(1, 0), 0x00FFFFFFu & ((GetRValue(flat_colors::current().shadow) << 16) |
                                          (GetGValue(flat_colors::current().shadow) << 8) |
                                          GetBValue(flat_colors::current().shadow)))
      << "the shadow border of a disabled control";
  edit.Detach();
  spin.Detach();
}

TEST(FlatControlsGui, StaticFromATemplateBecomesOwnerDrawn) {
  owner_frame owner;
  CWnd maker;
  ASSERT_TRUE(maker.CreateEx(0, u"Static", u"Centred & text", WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX,
                             {10, 10, 200, 30}, owner.hwnd(), 95));
  maker.Detach();
  CWnd parent;
  parent.UseHandle(owner.hwnd());
  CKeloFlatStatic flat;
  ASSERT_TRUE(flat.SubclassDlgItem(95, parent));
  EXPECT_TRUE(flat.is_owner_drawn());
  EXPECT_EQ(flat.static_type(), SS_CENTER);
  EXPECT_EQ(flat.GetStyle() & SS_TYPEMASK, SS_OWNERDRAW);
  EXPECT_EQ(CKeloFlatStatic::format_flags(flat.static_type(), flat.GetStyle()),
            DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  EXPECT_EQ(flat.GetWindowText(), u"Centred & text");
}

// A dialog's spin button bound to a flat one: the flat object hears the
// window's painting (else the plain look with its grey frame shows).
TEST(FlatControlsGui, SpinFromATemplatePaintsFlat) {
  owner_frame owner;
  CWnd maker;
  ASSERT_TRUE(maker.CreateEx(0, u"msctls_updown32", u"", WS_CHILD | WS_VISIBLE, {10, 10, 26, 32}, owner.hwnd(), 99));
  maker.Detach();
  CWnd parent;
  parent.UseHandle(owner.hwnd());
  CKeloFlatSpinButtonCtrl spin;
  ASSERT_TRUE(spin.SubclassDlgItem(99, parent));
  EXPECT_EQ(object_of(spin.GetSafeHwnd()), &spin);
  spin.Detach();
}

TEST(FlatControlsPictures, Looks) {
  owner_frame owner;
  image_canvas c(300, 120);
  const flat_colors colors = flat_colors::current();
  c.FillSolidRect(RECT{0, 0, 300, 120}, colors.face);
  c.SelectFont(uiConfig().UIFont().LogFont());

  // Combo boxes: normal, hovered, open.
  for (int i = 0; i < 3; ++i) {
    CKeloFlatComboBox combo;
    if (i == 1) combo.OnStateChange(0, 0x1);
    if (i == 2) combo.WindowProc(OCM_COMMAND, MAKEWPARAM(1, CBN_DROPDOWN), 0);
    c.SetViewportOrg(5 + 95 * i, 5);
    combo.paint_frame(c, {0, 0, 90, 20});
    combo.DrawItem(c, {0, 0, 79, 20}, u"Polygon", false, false, false);
  }
  // Spin buttons: normal, hovered with the upper half pressed, disabled, horizontal.
  CKeloFlatSpinButtonCtrl normal, hovered;
  hovered.OnStateChange(0, 0x1);
  c.SetViewportOrg(5, 35);
  normal.paint(c, {0, 0, 15, 22}, 0);
  c.SetViewportOrg(25, 35);
  hovered.paint(c, {0, 0, 15, 22}, 1);
  CKeloFlatSpinButtonCtrl disabled, horizontal;
  make(disabled, u"msctls_updown32", u"", WS_DISABLED, {0, 0, 15, 22}, owner.hwnd(), 93);
  make(horizontal, u"msctls_updown32", u"", UDS_HORZ, {0, 0, 30, 15}, owner.hwnd(), 94);
  horizontal.OnStateChange(0, 0x1);
  c.SetViewportOrg(45, 35);
  disabled.paint(c, {0, 0, 15, 22}, 0);
  c.SetViewportOrg(65, 35);
  horizontal.paint(c, {0, 0, 30, 15}, 2);
  // Edit frames: normal, highlighted, disabled (the ring in the face colour).
  CKeloFlatEditCtrl e1, e2, e3;
  e2.OnStateChange(0, 0x2);
  make(e3, u"Edit", u"", WS_DISABLED, {0, 0, 10, 10}, owner.hwnd(), 96);
  int x = 105;
  for (CKeloFlatEditCtrl* e : {&e1, &e2, &e3}) {
    c.SetViewportOrg(x, 35);
    c.FillSolidRect(RECT{0, 0, 60, 22}, RGB(255, 255, 255));
    e->paint_frame(c, {0, 0, 60, 22}, {3, 3, 57, 19});
    x += 65;
  }
  // Statics, enabled and disabled.
  CKeloFlatStatic s1, s2;
  make(s1, u"Static", u"Flat static", SS_CENTER, {0, 0, 10, 10}, owner.hwnd(), 97);
  make(s2, u"Static", u"Disabled static", SS_LEFT | WS_DISABLED, {0, 0, 10, 10}, owner.hwnd(), 98);
  c.SetViewportOrg(0, 0);
  s1.DrawItem(c, {5, 70, 145, 90});
  s2.DrawItem(c, {150, 70, 295, 90});
  EXPECT_TRUE(kv_test::matches_golden(c, KELO_GUI_TEST_DATA, "flat_controls"));
  for (CWnd* w : std::initializer_list<CWnd*>{&disabled, &horizontal, &e3, &s1, &s2}) w->Detach();
}

namespace {

// The panel's client area as the X server shows it, on a canvas for the
// comparison.
bool grab(wxWindow* w, image_canvas& out) {
  const wxPoint origin = w->ClientToScreen(wxPoint(0, 0));
  return kv_test::grab_screen(origin.x, origin.y, out, ::testing::TempDir() + "flat_grab.png");
}

}  // namespace

// The controls as windows on the face colour: the frameless entry of a flat
// edit on the window colour inside its ring, its spin button framed in the
// window colour, and a flat combo box with its list open.
TEST(FlatControlsPictures, LiveEditSpinAndOpenList) {
  owner_frame owner;
  const flat_colors colors = flat_colors::current();
  owner.panel->SetBackgroundColour(wxColour(GetRValue(colors.face), GetGValue(colors.face), GetBValue(colors.face)));
  const wxPoint away = owner.panel->ClientToScreen(wxPoint(380, 220));
  wxUIActionSimulator().MouseMove(away);
  CKeloFlatEditCtrl edit;
  CKeloFlatSpinButtonCtrl spin;
  make(edit, u"Edit", u"12.5", 0, {10, 10, 90, 32}, owner.hwnd(), 80);
  make(spin, u"msctls_updown32", u"", UDS_ALIGNRIGHT, {90, 10, 106, 32}, owner.hwnd(), 81);
  edit.SetBuddySpin(&spin);
  CKeloFlatComboBox combo;
  ASSERT_TRUE(combo.CreateEx(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, {120, 10, 220, 110},
                             owner.hwnd(), 82));
  SetWindowLogFont(combo.GetSafeHwnd(), uiConfig().UIFont().LogFont());
  for (const char16_t* k : {u"Polygon", u"Line", u"Point"}) combo.AddString(k);
  combo.SetCurSel(1);
  SetFocus(owner.hwnd());
  kv_gui::pump(50);
  ShowDropDown(combo.GetSafeHwnd(), true);
  ASSERT_TRUE(combo.is_dropped());
  owner.panel->Refresh();
  owner.panel->Update();
  kv_gui::pump(150);
  image_canvas shot(240, 110);
  ASSERT_TRUE(grab(owner.panel, shot));
  // Inside the ring the entry is white, not the face colour of the panel.
  EXPECT_EQ(shot.pixel(80, 20), 0xFFFFFFu);
  EXPECT_TRUE(kv_test::matches_golden(shot, KELO_GUI_TEST_DATA, "flat_live_controls", 8, 0.01));
  ShowDropDown(combo.GetSafeHwnd(), false);
  combo.Detach();
  edit.Detach();
  spin.Detach();
}

}  // namespace flat_controls_gui_test
