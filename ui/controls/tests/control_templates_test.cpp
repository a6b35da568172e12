// Control pieces without windows: window classes registered once per name
// and instance, the button state's bits, the flat controls' state changes,
// the colour controls' answers and the half-grey colour.
#include <gtest/gtest.h>

#include "platform/ui/exceptions.h"
#include "ui/controls/control_templates.h"
#include "ui/controls/sysconf.h"
#include "ui/controls/wnd_class.h"

namespace control_templates_test {

using namespace Kelo;
using namespace kwin;

// Checks the pieces that controls are built from, sending them messages and calls directly instead
// of through real windows. Window classes are registered per name and module instance, and the
// first registration wins. The button state packs its flags for each part into one word and
// derives the mouse capture from it. The flat control reports a change when it turns on or off as
// a whole, and the colour controls answer with text colour, background and a matching brush.
// Window classes belong to the process, so the test that registers them also takes them away
// again.
TEST(WndClass, RegisteredOncePerNameAndInstance) {
  CBrush brush;
  brush.CreateSolidBrush(RGB(1, 2, 3));
  KeloRegisterWndClass(u"KeloTestClassA", brush.GetSafeHandle(), IDC_ARROW, 0x400B, RGB(1, 2, 3));
  WNDCLASSW wc;
  ASSERT_TRUE(GetClassInfo(AfxGetInstanceHandle(), u"KeloTestClassA", wc));
  EXPECT_EQ(wc.style, 0x400Bu);
  EXPECT_EQ(wc.hCursor, LoadSystemCursor(IDC_ARROW));
  EXPECT_EQ(wc.hbrBackground, brush.GetSafeHandle());
  EXPECT_EQ(wc.cbClsExtra + wc.cbWndExtra, 0);
  // The second call changes nothing, not even brush or cursor.
  KeloRegisterWndClass(u"KeloTestClassA", nullptr, IDC_CROSS, 0);
  // Window class names are compared without regard to case, so this other spelling must find the
  // first registration.
  ASSERT_TRUE(GetClassInfo(AfxGetInstanceHandle(), u"keloTESTclassa", wc));
  EXPECT_EQ(wc.style, 0x400Bu);
  EXPECT_EQ(wc.hCursor, LoadSystemCursor(IDC_ARROW));
  EXPECT_EQ(wc.hbrBackground, brush.GetSafeHandle());

  // Another module state registers for its own instance.
  const char other = 0;
  {
    // The scope switches the current module state until the closing brace. The check after it
    // makes sure that the earlier instance is back.
    module_state_scope scope(&other);
    KeloRegisterWndClass(u"KeloTestClassA", nullptr, IDC_CROSS, 0x8);
    ASSERT_TRUE(GetClassInfo(&other, u"KeloTestClassA", wc));
    EXPECT_EQ(wc.style, 0x8u);
  }
  EXPECT_NE(AfxGetInstanceHandle(), &other);
  // Each instance has its own registration under the name, so both have to be removed. This also
  // happens before the brush, which the second class still refers to, is destroyed at the end of
  // the test.
  UnregisterClass(u"KeloTestClassA", &other);
  UnregisterClass(u"KeloTestClassA", AfxGetInstanceHandle());

  // A refused class throws the resource exception, which the catcher deletes.
  try {
    KeloRegisterWndClass(u"", nullptr, IDC_ARROW, 0);
    ADD_FAILURE() << "a refused class throws";
  } catch (CResourceException* e) {
    e->Delete();
  }
}

TEST(ButtonState, BitsAndCapture) {
  CKeloButtonState s;
  EXPECT_TRUE(s.SetHover(true, 2));
  // Part n keeps its hover flag in bit 2n and its pushed flag in bit 2n + 1. Hover on part 2 is
  // bit 4, 0x10, and pushed on part 5 is bit 11, 0x800. The setters return whether the bit
  // changed.
  EXPECT_EQ(s.state(), 0x10u);  // bit 4
  EXPECT_FALSE(s.SetHover(true, 2));
  EXPECT_TRUE(s.SetPushed(true, 5));
  EXPECT_EQ(s.state(), 0x10u | 0x800u);
  EXPECT_TRUE(s.IsHover(2));
  EXPECT_TRUE(s.IsPushed(5));
  EXPECT_FALSE(s.IsPushed(2));
  s.SetParam(-7);
  const HWND none;
  // The capture is held as long as some part is hovered or pushed. The call returns true when it
  // takes or gives up the capture, and false when nothing had to change.
  EXPECT_TRUE(s.UpdateMouseCapture(none));  // takes it once
  EXPECT_EQ(s.state() & CKeloButtonState::capture_bit, CKeloButtonState::capture_bit);
  EXPECT_FALSE(s.UpdateMouseCapture(none));
  s.SetHover(false, 2);
  EXPECT_FALSE(s.UpdateMouseCapture(none));  // part 5 still pushed
  s.SetPushed(false, 5);
  // With the last part flag gone, the capture is released and the whole state is cleared,
  // including the parameter of -7 set earlier.
  EXPECT_TRUE(s.UpdateMouseCapture(none));  // released and reset
  EXPECT_EQ(s.state(), 0u);
  EXPECT_EQ(s.GetParam(), 0);
  CKeloButtonState copy;
  copy.SetParam(3);
  copy.SetHover(true, 0);
  s = copy;
  EXPECT_EQ(s.GetParam(), 3);
  EXPECT_TRUE(s.IsHover(0));
}

namespace {

// Counts the calls in which the base reports a switch, not the calls as such: a false result adds
// nothing. WindowProc is made public so that a test can feed messages in.
struct counted_flat : CKeloFlatControl_Base<CWnd> {
  int changes = 0;
  bool OnStateChange(std::uint32_t clear, std::uint32_t set) override {
    const bool r = CKeloFlatControl_Base<CWnd>::OnStateChange(clear, set);
    changes += r;
    return r;
  }
  using CKeloFlatControl_Base<CWnd>::WindowProc;
};

}  // namespace

TEST(FlatControl, StateTurnsOnAndOffOnce) {
  // Bit 0x1 stands for the mouse and bit 0x2 for the focus. What counts as a change is the step
  // between zero and non-zero, so the mouse coming and going while the focus is held leaves the
  // count at 1.
  counted_flat c;
  c.WindowProc(WM_SETFOCUS, 0, 0);
  EXPECT_EQ(c.flat_state(), 0x2u);
  EXPECT_EQ(c.changes, 1);
  c.WindowProc(WM_MOUSEMOVE, 0, 0);  // 0x2 -> 0x3: no repaint
  EXPECT_EQ(c.flat_state(), 0x3u);
  EXPECT_EQ(c.changes, 1);
  c.WindowProc(WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(c.flat_state(), 0x2u);
  EXPECT_EQ(c.changes, 1);
  c.WindowProc(WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(c.flat_state(), 0u);
  EXPECT_EQ(c.changes, 2);
  EXPECT_FALSE(c.IsHovering());
  // A child's bits are kept eight places higher, 0x2 becoming 0x200, so they cannot clash with the
  // control's own. IsHovering is true for a child's focus as well, not just for the mouse.
  c.OnChildStateChange(0, 0x2);
  EXPECT_EQ(c.flat_state(), 0x200u);
  EXPECT_TRUE(c.IsHovering());
  c.OnChildStateChange(0x2, 0);
  EXPECT_FALSE(c.IsHovering());
}

TEST(ColorControls, AnswersAndHalfGray) {
  EXPECT_EQ(get_half_gray_color(0), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(get_half_gray_color(100), GetSysColor(COLOR_BTNFACE));
  const COLORREF w = GetSysColor(COLOR_WINDOW), f = GetSysColor(COLOR_BTNFACE);
  // The percentage is the share of the button face colour, mixed per channel in whole numbers. The
  // system colours are read here, so the check does not depend on their values.
  EXPECT_EQ(GetRValue(get_half_gray_color(30)), (GetRValue(w) * 70 + GetRValue(f) * 30) / 100);
  EXPECT_EQ(get_iconbar_color(), KeloGetSysConf().back_normal);

  CKeloColorStatic plain;
  ctl_colors c = plain.CtlColor();
  // 0xFFFFFFFF is no RGB value and stands for "no colour set", in which case there is no brush
  // either.
  EXPECT_EQ(c.text, 0xFFFFFFFFu);
  EXPECT_EQ(c.back, 0xFFFFFFFFu);
  EXPECT_EQ(c.brush, nullptr);

  CKeloColorEdit e(RGB(200, 0, 0), RGB(0, 0, 90), -1);
  c = e.CtlColor();
  EXPECT_EQ(c.text, RGB(200, 0, 0));
  EXPECT_EQ(c.back, RGB(0, 0, 90));
  ASSERT_NE(c.brush, nullptr);
  EXPECT_EQ(c.brush->Color(), RGB(0, 0, 90));

  // Values above 100 are cut to 100, and negative ones become -1, which switches the mixing off.
  // The mixed colour replaces the stored background, so switching off does not bring back RGB(0,
  // 0, 90).
  e.set_half_gray(150);
  EXPECT_EQ(e.half_gray(), 100);
  EXPECT_EQ(e.CtlColor().back, GetSysColor(COLOR_BTNFACE));
  e.set_half_gray(-5);  // off: the last background stays
  EXPECT_EQ(e.half_gray(), -1);
  EXPECT_EQ(e.CtlColor().back, GetSysColor(COLOR_BTNFACE));
  e.set_is_toolbar(true);
  EXPECT_EQ(e.CtlColor().back, get_iconbar_color());
  e.set_is_toolbar(false);
  e.set_back_color(RGB(1, 1, 1));
  c = e.CtlColor();
  EXPECT_EQ(c.back, RGB(1, 1, 1));
  // The brush must follow the background colour, or the area behind the text would keep the old
  // one.
  EXPECT_EQ(c.brush->Color(), RGB(1, 1, 1));
}

}  // namespace control_templates_test
