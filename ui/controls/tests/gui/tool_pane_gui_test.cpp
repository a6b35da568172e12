// Tool panes in a frame: sections made in the inner window, state changes
// laid out through posted messages, the close button and caption double
// clicks, fitting a floating frame, the integer section with its spin
// buttons, and a reference picture of the captions.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "platform/ui/canvas.h"
#include "platform/ui/dock_manager.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_hosts.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tool_pane.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"

namespace tool_pane_gui_test {

using namespace kwin;
using Kelo::CKeloToolPaneDialog;

namespace {

// Builds tool panes in a docking frame and checks how their sections are stacked, scrolled, fitted
// and drawn. Sections are handed to a pane by pointer before Create, which makes their windows
// through CreatePaneDialog; later changes of state take effect at once in State(), while window
// positions follow when the message queue is pumped. Input is sent straight to the pane's inner
// window or to a section, and the section classes here count their callbacks so the tests can see
// what was reported. One test draws captions without any pane.
class plain_section : public CKeloToolPaneDialog {
 public:
  explicit plain_section(const char16_t* title) { SetTitle(title); }
  int shows = 0, first_shows = 0, closes = 0;
  bool CreatePaneDialog(wxWindow* parent) override { return Create(161u, parent) != 0; }

 protected:
  void OnShowDialog(bool first) override {
    ++shows;
    if (first) ++first_shows;
  }
  void OnCloseDialog() override { ++closes; }
};

// Refuses to make its window, which must make the whole pane's Create fail.
class failing_section : public CKeloToolPaneDialog {
 public:
  bool CreatePaneDialog(wxWindow*) override { return false; }
};

// Records the indices passed to NotifyChanged. The tests reach the live edit and spin through
// their own EditInfo array, so that array is declared before the section and outlives it.
class int_section : public Kelo::CKeloEditIntToolDialog {
 public:
  int_section(EditInfo* items, int count) : CKeloEditIntToolDialog(items, count) { SetTitle(u"Steps"); }
  std::vector<int> changed;
  bool CreatePaneDialog(wxWindow* parent) override { return Create(162u, parent) != 0; }

 protected:
  void NotifyChanged(int index) override { changed.push_back(index); }
};

struct docking_frame : kv_gui::docking_frame {
  docking_frame() : kv_gui::docking_frame("Tool panes", wxPoint(20, 20), wxSize(640, 480)) {}
};

// Packs client coordinates as mouse messages carry them, x in the low word and y in the high word.
LPARAM at(int x, int y) { return MAKELPARAM(static_cast<unsigned>(x), static_cast<unsigned>(y)); }

// Layout runs from posted messages, so this must come between a change of state and a check of
// window positions, visibility or scroll position.
void settle() { kv_gui::pump(60); }

}  // namespace

TEST(ToolPaneGui, SectionsOpenCloseAndMinimise) {
  docking_frame f;
  plain_section a(u"Rain"), b(u"Wind");
  Kelo::CKeloEditIntToolDialog::EditInfo items[1];
  items[0].editId = 1620;
  items[0].spinId = 1621;
  items[0].minValue = 0;
  items[0].maxValue = 100;
  items[0].value = 5;
  int_section c(items, 1);
  // Locals are destroyed in reverse order, so the pane goes before the sections it was given
  // pointers to.
  Kelo::CKeloToolPane pane(f.module);
  pane.AddDialog(&a);
  pane.AddDialog(&b);
  pane.AddDialog(&c);
  ASSERT_TRUE(pane.Create(u"Tools", RECT{0, 0, 320, 400}));
  settle();
  Kelo::CKeloToolPaneImpl& impl = pane.Impl();
  const int cap = impl.CaptionHeight();
  EXPECT_EQ(cap, GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(a.State(), CKeloToolPaneDialog::closed) << "closable sections start closed";
  EXPECT_EQ(c.State(), CKeloToolPaneDialog::expanded) << "one that cannot close is shown at once";
  EXPECT_EQ(a.GetWindowText(), u"Rain");
  EXPECT_FALSE(a.GetWxWindow()->IsShown());
  // The two closed sections above take no room, not even a caption, so only this section's own
  // caption precedes it.
  EXPECT_EQ(c.GetWxWindow()->GetPosition().y, cap);
  EXPECT_GT(a.OriginalSize().cx, 0);

  a.Show(false);
  EXPECT_EQ(a.first_shows, 1);
  settle();
  EXPECT_TRUE(a.GetWxWindow()->IsShown());
  EXPECT_EQ(a.GetWxWindow()->GetPosition().y, cap);
  const int aHeight = a.GetWxWindow()->GetSize().y;
  // A's caption, A's body and C's caption lie above C. With a caption of 19 and a body of 100,
  // that is 19 + 100 + 19 = 138.
  EXPECT_EQ(c.GetWxWindow()->GetPosition().y, cap + aHeight + cap);
  b.Minimize();
  settle();
  EXPECT_FALSE(b.GetWxWindow()->IsShown());
  EXPECT_EQ(c.GetWxWindow()->GetPosition().y, cap + aHeight + cap + cap) << "a minimised section is one caption";
  EXPECT_EQ(impl.MeasureContent().cy, cap + aHeight + cap + cap + c.GetWxWindow()->GetSize().y);

  // The close button: a press and release on it closes the section.
  const SIZE view = impl.ViewSize();
  // A is the topmost open section and the view is not scrolled, so its caption spans the view from
  // y = 0.
  const RECT button = Kelo::tool_pane::close_button_rect(RECT{0, 0, view.cx, cap}, cap,
                                                         Kelo::CKeloToolPaneImpl::ButtonMetrics());
  const int bx = button.left + 2, by = button.top + 2;
  // A press on A's button released over B's closes nothing.
  impl.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(bx, by));
  EXPECT_TRUE(impl.MouseState() & Kelo::CKeloToolPaneImpl::press_bit);
  EXPECT_TRUE(impl.MouseState() & Kelo::CKeloToolPaneImpl::captured_bit);
  // B's caption begins below A's caption and body, so adding cap + aHeight moves the same point
  // onto B's button.
  impl.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(bx, cap + aHeight + by));
  EXPECT_FALSE(impl.MouseState() & Kelo::CKeloToolPaneImpl::hover_bit) << "a press is under way on another";
  impl.SendMessage(WM_LBUTTONUP, 0, at(bx, cap + aHeight + by));
  EXPECT_EQ(impl.MouseState(), 0) << "capture released, state reset";
  settle();
  EXPECT_EQ(a.State(), CKeloToolPaneDialog::expanded);
  EXPECT_EQ(b.State(), CKeloToolPaneDialog::minimized);
  impl.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(bx, by));
  impl.SendMessage(WM_LBUTTONUP, 0, at(bx, by));
  // State and callback are checked before settle(): closing is immediate, and only hiding the
  // window waits for the layout.
  EXPECT_EQ(a.State(), CKeloToolPaneDialog::closed);
  EXPECT_EQ(a.closes, 1);
  settle();
  EXPECT_FALSE(a.GetWxWindow()->IsShown());

  // A double click on a caption toggles the section; expanding it again
  // tells it (not for the first time).
  impl.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at(5, 5));  // now B's caption
  EXPECT_EQ(b.State(), CKeloToolPaneDialog::expanded);
  // A count of 1 shows that the earlier Minimize did not call OnShowDialog. This expansion is the
  // first call, yet it arrives with first == false, because the section had already been opened
  // minimised.
  EXPECT_EQ(b.shows, 1);
  EXPECT_EQ(b.first_shows, 0);
  impl.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at(5, 5));
  EXPECT_EQ(b.State(), CKeloToolPaneDialog::minimized);
  settle();
  b.SetState(CKeloToolPaneDialog::closed, false);
  // Closing through SetState runs OnCloseDialog just as the button does.
  EXPECT_EQ(b.closes, 1);
  settle();
  EXPECT_EQ(c.GetWxWindow()->GetPosition().y, cap);
}

TEST(ToolPaneGui, ScrollingIsClampedAndFollowsTheFocus) {
  docking_frame f;
  plain_section a(u"One"), b(u"Two"), c(u"Three");
  Kelo::CKeloToolPane pane(f.module);
  for (auto* s : {&a, &b, &c}) pane.AddDialog(s);
  ASSERT_TRUE(pane.Create(u"Tools", RECT{0, 0, 300, 120}));
  ASSERT_TRUE(pane.FloatPane(RECT{100, 100, 400, 240}));
  settle();
  for (auto* s : {&a, &b, &c}) s->Show(false);
  settle();
  Kelo::CKeloToolPaneImpl& impl = pane.Impl();
  const int content = impl.MeasureContent().cy;
  const int view = impl.ViewSize().cy;
  ASSERT_GT(content, view);
  // The high word asks for position 10000, far past the end. With 300 pixels of content in a view
  // of 140, the position stops at 160.
  impl.SendMessage(WM_VSCROLL, MAKEWPARAM(5, 10000), 0);
  EXPECT_EQ(impl.ScrollPos(), content - view) << "clamped to the last page";
  // A positive wheel delta of 120, one notch, scrolls up by 10 pixels.
  impl.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  EXPECT_EQ(impl.ScrollPos(), content - view - 10);
  // Closing the last sections while scrolled re-clamps on the next layout.
  b.Close();
  c.Close();
  settle();
  // The maximum with 0 covers content that has become shorter than the view, where the difference
  // would be negative.
  EXPECT_EQ(impl.ScrollPos(), std::max(0, impl.MeasureContent().cy - impl.ViewSize().cy));

  // Focus on a control of the first section while scrolled away.
  c.Show(false);
  b.Show(false);
  settle();
  impl.SendMessage(WM_VSCROLL, MAKEWPARAM(5, 10000), 0);
  ASSERT_GT(impl.ScrollPos(), 0);
  wxWindow* edit = a.GetWxWindow()->FindWindow(1610);
  ASSERT_NE(edit, nullptr);
  edit->SetFocus();
  pane.EnsurePaneDialog();
  settle();
  // The window system may refuse the focus to a test window, so the scroll position is checked
  // only if the edit really got it.
  if (window_of(kwin::GetFocus()) == edit) {
    // The edit's position is relative to its section, which starts one caption down; the edit
    // therefore ends up at the top edge of the view.
    EXPECT_EQ(impl.ScrollPos(), impl.CaptionHeight() + edit->GetPosition().y);
  }
}

TEST(ToolPaneGui, FloatingPaneIsFittedAndFailedSectionsFailTheCreation) {
  docking_frame f;
  plain_section a(u"Narrow");
  Kelo::CKeloToolPane pane(f.module);
  pane.AddDialog(&a);
  ASSERT_TRUE(pane.Create(u"Tools", RECT{0, 0, 200, 200}));
  ASSERT_TRUE(pane.FloatPane(RECT{200, 150, 350, 300}));
  settle();
  // The section must be narrower than 300, or the width checked below could come from the section
  // itself. The floating frame starts at 350 - 200 = 150.
  ASSERT_LT(a.OriginalSize().cx, 300);
  a.Show(true);
  settle();
  kv_gui::pump(100);
  wxWindow* mini = pane.GetParentMiniFrame();
  ASSERT_NE(mini, nullptr);
  EXPECT_EQ(mini->GetClientSize().x, 300);
  EXPECT_EQ(mini->GetClientSize().y, pane.Impl().MeasureContent().cy + 1);

  failing_section bad;
  Kelo::CKeloToolPane broken(f.module);
  broken.AddDialog(&bad);
  EXPECT_FALSE(broken.Create(u"Broken", RECT{0, 0, 200, 200}));
  // Only the first pane is left in the frame: the failed creation did not register the second.
  EXPECT_EQ(f.frame.GetPanes().size(), 1u);
}

TEST(ToolPaneGui, IntegerSectionWithSpins) {
  docking_frame f;
  Kelo::CKeloEditIntToolDialog::EditInfo items[1];
  items[0].editId = 1620;
  items[0].spinId = 1621;
  items[0].minValue = -10;
  items[0].maxValue = 10;
  items[0].value = 2;
  int_section s(items, 1);
  Kelo::CKeloToolPane pane(f.module);
  pane.AddDialog(&s);
  ASSERT_TRUE(pane.Create(u"Tools", RECT{0, 0, 300, 200}));
  settle();
  EXPECT_EQ(items[0].edit.GetWindowText(), u"2");
  int lo = 0, hi = 0;
  items[0].spin.GetRange32(lo, hi);
  EXPECT_EQ(lo, -10);
  EXPECT_EQ(hi, 10);
  // The minus sign is allowed in the edit because the minimum is negative; the range 0 to 1000 at
  // the end of the test takes it away again.
  EXPECT_EQ(items[0].edit.filter().flags() & Kelo::edit_filter::number_sign, Kelo::edit_filter::number_sign);

  // The spin at -3 stores -3, the whole position.
  items[0].spin.SetPos32(-3);
  // Masked to 16 bits, -3 is 0xFFFD, which read as unsigned is 65533. The spin is set beforehand
  // so that its own position holds the signed value.
  s.SendMessage(WM_VSCROLL, MAKEWPARAM(4, static_cast<unsigned>(-3) & 0xFFFF),
                static_cast<LPARAM>(items[0].spin.GetSafeHwnd().value));
  EXPECT_EQ(s.GetValue(0), -3);
  EXPECT_EQ(s.changed, (std::vector<int>{0}));
  // End of scroll and codes beyond are ignored.
  items[0].spin.SetPos32(4);
  s.SendMessage(WM_VSCROLL, MAKEWPARAM(8, 4), static_cast<LPARAM>(items[0].spin.GetSafeHwnd().value));
  EXPECT_EQ(s.GetValue(0), -3);
  // A click on the spin's upper arrow steps and reports it.
  items[0].spin.SetPos32(-3);
  wxMouseEvent click(wxEVT_LEFT_DOWN);
  click.SetPosition(wxPoint(2, 1));
  items[0].spin.GetWxWindow()->ProcessWindowEvent(click);
  EXPECT_EQ(s.GetValue(0), -2);
  EXPECT_EQ(items[0].edit.GetWindowText(), u"-2");

  // Typing: a valid value is stored; a bad one is restored or left.
  items[0].edit.SetWindowText(u"7");
  // The second argument says whether a bad text is replaced by the stored value; false leaves it
  // in the field.
  s.EndEdit(1620, false);
  EXPECT_EQ(s.GetValue(0), 7);
  EXPECT_EQ(s.changed.back(), 0);
  items[0].edit.SetWindowText(u"abc");
  s.EndEdit(1620, false);
  EXPECT_EQ(items[0].edit.GetWindowText(), u"abc") << "the text stays as typed";
  s.EndEdit(1620, true);
  EXPECT_EQ(items[0].edit.GetWindowText(), u"7") << "restored from the stored value";
  items[0].edit.SetWindowText(u"11");
  s.EndEdit(1620, true);
  EXPECT_EQ(s.GetValue(0), 7) << "out of range";
  EXPECT_EQ(items[0].edit.GetWindowText(), u"7");
  s.EndEdit(9999, true);  // no such control: nothing

  // Enter in the section ends the edit; it never closes the section.
  items[0].edit.SetWindowText(u"-9");
  items[0].edit.GetWxWindow()->SetFocus();
  kv_gui::pump(20);
  // Ending the edit through IDOK is checked only if the edit has the focus, which the window
  // system may not grant.
  if (window_of(kwin::GetFocus()) == items[0].edit.GetWxWindow()) {
    s.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(s.GetValue(0), -9);
  }
  EXPECT_EQ(s.State(), CKeloToolPaneDialog::expanded);

  // SetValue stores what it is given; SetRange moves the limits.
  s.SetValue(0, 50);
  EXPECT_EQ(s.GetValue(0), 50);
  EXPECT_EQ(items[0].edit.GetWindowText(), u"50");
  s.SetRange(0, 0, 1000);
  items[0].spin.GetRange32(lo, hi);
  EXPECT_EQ(hi, 1000);
  EXPECT_EQ(items[0].edit.filter().flags() & Kelo::edit_filter::number_sign, 0u);
}

TEST(ToolPaneGui, CaptionPicture) {
  using Kelo::CKeloToolPaneImpl;
  // DrawCaptions takes plain items, so the picture needs no pane, frame or section windows.
  std::vector<CKeloToolPaneImpl::caption_item> items(4);
  items[0].geometry.state = Kelo::tool_pane::expanded;
  items[0].geometry.width = 180;
  items[0].geometry.height = 30;
  items[0].text = u"Rainfall";
  items[1].geometry.state = Kelo::tool_pane::minimized;
  items[1].geometry.height = 40;
  items[1].text = u"Wind";
  items[2].geometry.state = Kelo::tool_pane::closed;
  // The closed item has a text so that a caption drawn for it by mistake would change the picture.
  items[2].text = u"Hidden";
  items[3].geometry.state = Kelo::tool_pane::expanded;
  items[3].geometry.width = 220;
  items[3].geometry.height = 20;
  items[3].geometry.closable = false;
  items[3].text = u"Time steps";
  image_canvas c(220, 140);
  c.FillSolidRect(RECT{0, 0, 220, 140}, RGB(255, 255, 255));
  // The first section's close button hot and pressed.
  CKeloToolPaneImpl::DrawCaptions(c, SIZE{220, 140}, items, 19, 0,
                                  CKeloToolPaneImpl::hover_bit | CKeloToolPaneImpl::press_bit, 0);
  EXPECT_TRUE(kv_test::matches_golden(c, KELO_GUI_TEST_DATA, "tool_pane_captions"));
  image_canvas d(220, 60);
  // This time the button of item 1, the minimised section, is hovered without being pressed.
  CKeloToolPaneImpl::DrawCaptions(d, SIZE{220, 60}, items, 19, 0, CKeloToolPaneImpl::hover_bit, 1);
  EXPECT_TRUE(kv_test::matches_golden(d, KELO_GUI_TEST_DATA, "tool_pane_captions_hot"));
}

}  // namespace tool_pane_gui_test
