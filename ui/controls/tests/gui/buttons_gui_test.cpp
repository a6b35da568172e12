// Buttons and the control base on real windows: repeat timing on the test
// clock, a push button that never becomes the default one, owner-drawn
// press, release outside, double click, radio groups, a template radio
// button made owner-drawn, a click through the action simulator, and the
// control base's surfaces, redraw switch, keys and menu-loop calls.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/uiaction.h>

#include <vector>

#include "platform/ui/timer.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/buttons.h"
#include "ui/controls/control_base.h"
#include "ui/controls/mem_dc.h"
#include "ui/controls/tests/gui/gui_hosts.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/framework/frame_wnd.h"

namespace buttons_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

// The parent: records commands and press notifications.
struct recording_parent : CWnd {
  struct command {
    int id;
    int code;
  };
  std::vector<command> commands;
  std::vector<int> presses;
  // Commands are split into control id (low word) and notification code (high word). The 7
  // returned for WM_NOTIFY is an arbitrary mark that ControlBaseGui looks for, to prove that the
  // parent's answer travels back to the control.
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_COMMAND) commands.push_back({LOWORD(w), HIWORD(w)});
    if (msg == WM_NOTIFY) {
      const auto* n = reinterpret_cast<const NMKELOBUTTONPRESS*>(l);
      // The code is checked before pressed is read, because a plain NMHDR also arrives here from
      // test_control::notify and has no such field behind it.
      if (n->hdr.code == NM_KELO_BUTTON_PRESS) presses.push_back(n->pressed);
      return 7;
    }
    return 0;
  }
};

struct host : kv_gui::panel_host<recording_parent> {
  host() : panel_host("buttons", wxPoint(30, 30), wxSize(420, 340)) {}
  HWND hwnd() const { return parent.GetSafeHwnd(); }
};

// The buttons repaint on the timers' messages: the events run after each step.
struct clock_scope : kv_gui::clock_scope {
  void advance(int ms) {
    // The clock moves first and the events run second: pumping before the step would leave what
    // the timers post unhandled when the caller checks.
    kv_gui::clock_scope::advance(ms);
    kv_gui::pump(5);
  }
};

// Packs a client position into the LPARAM of a mouse message, x in the low word and y in the high
// word.
LPARAM at(int x, int y) { return MAKELPARAM(static_cast<unsigned>(x), static_cast<unsigned>(y)); }

}  // namespace

TEST(ButtonsGui, RepeatableButtonTiming) {
  host h;
  clock_scope t;
  CKeloRepeatableButton b;
  ASSERT_TRUE(b.CreateEx(0, u"Button", u"+", WS_CHILD | WS_VISIBLE, {10, 10, 40, 34}, h.hwnd(), 301));
  std::vector<int> counts;
  // Pumps before counting so that commands still waiting reach the parent. Only code 100 from id
  // 301 counts, so any other command the button sends does not disturb the numbers.
  const auto repeats = [&] {
    kv_gui::pump(5);
    int n = 0;
    for (const auto& c : h.parent.commands) n += c.code == 100 && c.id == 301;
    return n;
  };
  b.SendMessage(BM_SETSTATE, 1);
  EXPECT_EQ(repeats(), 1);  // at 0 ms
  // The command sent on the press itself is not a repeat: the parent has one command while the
  // repeat count is still 0.
  EXPECT_EQ(b.GetRepeatCount(), 0);
  // The first repeat is due 300 ms after the press, so 299 ms must bring nothing and the next
  // millisecond must bring the second command.
  t.advance(299);
  EXPECT_EQ(repeats(), 1);
  t.advance(1);  // 300 ms
  EXPECT_EQ(repeats(), 2);
  EXPECT_EQ(b.GetRepeatCount(), 1);
  // From here the interval is 30 ms: nothing at 329 ms, a command at 330 and another at 360. That
  // makes four commands, the first plus three repeats.
  t.advance(29);
  EXPECT_EQ(repeats(), 2);
  t.advance(1);  // 330 ms
  EXPECT_EQ(repeats(), 3);
  t.advance(30);  // 360 ms
  EXPECT_EQ(repeats(), 4);
  EXPECT_EQ(b.GetRepeatCount(), 3);
  b.SendMessage(BM_SETSTATE, 0);
  EXPECT_EQ(b.GetRepeatCount(), 0);
  // At 30 ms a timer left running would add about 33 commands in this second, so an unchanged 4
  // shows that the release stopped it.
  t.advance(1000);
  EXPECT_EQ(repeats(), 4);

  // Released before 300 ms: exactly one command.
  h.parent.commands.clear();
  b.SendMessage(BM_SETSTATE, 1);
  t.advance(200);
  b.SendMessage(BM_SETSTATE, 0);
  t.advance(500);
  EXPECT_EQ(repeats(), 1);
  // Locals are destroyed in reverse order, so the wrapper goes before the host. Detaching first
  // unties it from the window, which stays with its parent.
  b.Detach();
}

TEST(ButtonsGui, NoDefaultButtonKeepsItsType) {
  host h;
  CKeloButton b;
  ASSERT_TRUE(b.CreateEx(0, u"Button", u"OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, {10, 10, 80, 34}, h.hwnd(), 302));
  b.PreventDefaultButton(true);
  SetButtonStyle(b.GetSafeHwnd(), BS_DEFPUSHBUTTON, true);
  EXPECT_EQ(b.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));
  b.PreventDefaultButton(false);
  // The same call as above now takes effect, which shows that the flag held the type back and not
  // a SetButtonStyle that does nothing.
  SetButtonStyle(b.GetSafeHwnd(), BS_DEFPUSHBUTTON, true);
  EXPECT_EQ(b.GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));
  b.Detach();
}

TEST(ButtonsGui, OwnerDrawPressAndRelease) {
  host h;
  CKeloOwnerDrawButton push;
  ASSERT_TRUE(push.Create(u"Go", WS_CHILD | WS_VISIBLE, {10, 10, 90, 40}, h.hwnd(), 310));
  EXPECT_EQ(push.GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
  push.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5));
  EXPECT_EQ(push.draw_state() & 1, 1);
  EXPECT_TRUE(push.is_tracking());
  EXPECT_EQ(GetCapture(), push.GetSafeHwnd());
  // The button is 80 pixels wide, so x = 200 is outside. The look changes but the press goes on,
  // as the next move back inside shows.
  push.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(200, 5));  // outside: drawn released
  EXPECT_EQ(push.draw_state() & 1, 0);
  push.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(6, 6));
  EXPECT_EQ(push.draw_state() & 1, 1);
  push.SendMessage(WM_LBUTTONUP, 0, at(6, 6));
  kv_gui::pump(10);
  ASSERT_EQ(h.parent.commands.size(), 1u);
  EXPECT_EQ(h.parent.commands[0].id, 310);
  EXPECT_EQ(h.parent.commands[0].code, static_cast<int>(BN_CLICKED));
  // One press and one release: dragging out and back in changes the drawing but sends the parent
  // no further notification.
  EXPECT_EQ(h.parent.presses, (std::vector<int>{1, 0}));
  EXPECT_FALSE(GetCapture());

  // Released outside: no click, but the release is told.
  push.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5));
  push.SendMessage(WM_LBUTTONUP, 0, at(300, 5));
  kv_gui::pump(10);
  EXPECT_EQ(h.parent.commands.size(), 1u);
  EXPECT_EQ(h.parent.presses, (std::vector<int>{1, 0, 1, 0}));

  // A double click acts as two presses: two clicks.
  h.parent.commands.clear();
  push.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5));
  push.SendMessage(WM_LBUTTONUP, 0, at(5, 5));
  // Windows sends the double-click message in place of the second button-down, so the button must
  // treat it as a press or the second click would be lost.
  push.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, at(5, 5));
  push.SendMessage(WM_LBUTTONUP, 0, at(5, 5));
  kv_gui::pump(10);
  EXPECT_EQ(h.parent.commands.size(), 2u);

  // Cancel mode ends a press.
  push.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5));
  push.SendMessage(WM_CANCELMODE);
  EXPECT_FALSE(push.is_tracking());
  EXPECT_FALSE(GetCapture());
  // The button answers that a mouse click on it must not activate its window.
  EXPECT_EQ(push.SendMessage(WM_MOUSEACTIVATE), MA_NOACTIVATE);
  push.Detach();
}

TEST(ButtonsGui, CheckBoxKeepsItsStateWhenReleasedOutside) {
  host h;
  CKeloOwnerDrawButton check;
  ASSERT_TRUE(check.Create(u"Check", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, {10, 10, 90, 40}, h.hwnd(), 311));
  EXPECT_EQ(check.kind(), CKeloOwnerDrawButton::kind_check);
  check.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(5, 5));
  check.SendMessage(WM_LBUTTONUP, 0, at(300, 5));
  EXPECT_EQ(check.GetCheck(), 0);
  // A real click through the action simulator toggles it.
  wxWindow* w = check.GetWxWindow();
  wxUIActionSimulator sim;
  // The simulator works in screen coordinates and moves the real pointer, so the position is
  // converted first and the events run before the click.
  sim.MouseMove(w->ClientToScreen(wxPoint(20, 15)));
  kv_gui::pump(30);
  sim.MouseClick();
  // The simulated click arrives through the window system some time later, hence the wait of up to
  // 1500 ms. It is an ASSERT because the space key below must start from the checked state.
  ASSERT_TRUE(kv_gui::pump_until([&] { return check.GetCheck() == 1; }, 1500));
  // The space key toggles it too.
  check.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(check.GetCheck(), 0);
  check.Detach();
}

TEST(ButtonsGui, RadioGroupUnchecksTheOthers) {
  host h;
  CKeloOwnerDrawButton a, b, c, outside;
  // WS_GROUP starts a group that lasts until the next control with that style. A, B and C
  // therefore belong together and D begins a group of its own.
  ASSERT_TRUE(a.Create(u"A", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, {10, 10, 90, 34}, h.hwnd(), 320));
  ASSERT_TRUE(b.Create(u"B", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, {10, 40, 90, 64}, h.hwnd(), 321));
  ASSERT_TRUE(c.Create(u"C", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, {10, 70, 90, 94}, h.hwnd(), 322));
  ASSERT_TRUE(outside.Create(u"D", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, {10, 100, 90, 124},
                             h.hwnd(), 323));
  EXPECT_EQ(a.SendMessage(WM_GETDLGCODE), static_cast<LRESULT>(DLGC_BUTTON | DLGC_RADIOBUTTON));
  outside.SetCheck(1);
  a.SetCheck(1);
  // A and C are both set before any event runs, so the group has to settle from two checked
  // buttons before B is chosen.
  c.SetCheck(1);
  kv_gui::pump(20);
  b.SetCheck(1);
  kv_gui::pump(20);  // the others hear it through posted messages
  EXPECT_EQ(a.GetCheck(), 0);
  EXPECT_EQ(b.GetCheck(), 1);
  EXPECT_EQ(c.GetCheck(), 0);
  EXPECT_EQ(outside.GetCheck(), 1) << "another group";
  a.Detach();
  b.Detach();
  c.Detach();
  outside.Detach();
}

TEST(ButtonsGui, TemplateRadioButtonBecomesOwnerDrawn) {
  host h;
  auto* radio = new wxRadioButton(h.panel, 330, "Radio", wxPoint(10, 10), wxSize(90, 24), wxRB_GROUP);
  // Checked before subclassing, because GetCheck() below must find the state carried over from the
  // toolkit's button.
  radio->SetValue(true);
  const HWND original = handle_of(radio);
  SetWindowStyleBits(original, WS_CHILD | WS_TABSTOP | BS_RADIOBUTTON, 0);
  CKeloOwnerDrawButton b;
  ASSERT_TRUE(b.SubclassDlgItem(330, h.parent));
  EXPECT_EQ(b.GetSafeHwnd(), original) << "the handle stays";
  EXPECT_EQ(b.GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
  // The type, visible and disabled bits are masked out; what is left must be exactly the child and
  // tab-stop bits, so the change of type neither adds nor drops a style.
  EXPECT_EQ(b.GetStyle() & ~(BS_TYPEMASK | WS_VISIBLE | WS_DISABLED), static_cast<DWORD>(WS_CHILD | WS_TABSTOP));
  // The style's type bits now say BS_OWNERDRAW, so the radio kind can no longer be read from them
  // and has to be kept separately.
  EXPECT_EQ(b.kind(), CKeloOwnerDrawButton::kind_radio);
  EXPECT_EQ(b.GetCheck(), 1);
  EXPECT_EQ(b.GetWindowText(), u"Radio");
  EXPECT_EQ(GetDlgItem(h.hwnd(), 330), original);
  b.Detach();
}

namespace {

class test_control : public CKeloControlBase {
 public:
  // Registered in this constructor's body, where the class_name() override is already in force; a
  // virtual call from the base constructor would not reach it.
  explicit test_control(CKeloMemDC* shared = nullptr) : CKeloControlBase(shared) { register_class(); }
  std::u16string class_name() const override { return u"KeloTestControl"; }
  void draw_control(CKeloMemDC& dc) const override {
    ++draws;
    dc.FillSolidRect(RECT{0, 0, client_size().cx, client_size().cy}, RGB(0, 128, 255));
  }
  bool on_keydown(std::uint64_t key, std::int64_t) override { return key == VK_DOWN; }
  std::int64_t notify(UINT code) {
    NMHDR h;
    return notify_parent(code, &h);
  }
  // Mutable because draw_control is const yet has to count its calls.
  mutable int draws = 0;
};

struct recording_view : active_view3d {
  std::vector<bool> calls;
  void enable_drawing(bool enable) override { calls.push_back(enable); }
};

}  // namespace

TEST(ControlBaseGui, SurfacesRedrawAndKeys) {
  host h;
  test_control tiny;
  ASSERT_TRUE(tiny.create(WS_CHILD | WS_VISIBLE, {0, 0, 0, 0}, h.hwnd(), 400));
  // An empty rectangle still gives a client size of 1 by 1, so the drawing surface has a valid
  // extent.
  EXPECT_EQ(tiny.client_size(), (SIZE{1, 1}));
  EXPECT_GE(tiny.get_memdc().width(), 1);

  CKeloMemDC shared;
  test_control first(&shared), second(&shared);
  ASSERT_TRUE(first.create(WS_CHILD | WS_VISIBLE, {10, 10, 110, 60}, h.hwnd(), 401));
  EXPECT_EQ(shared.size(), (SIZE{100, 50}));
  ASSERT_TRUE(second.create(WS_CHILD | WS_VISIBLE, {10, 70, 90, 150}, h.hwnd(), 402));
  // The first control needs 100 x 50 and the second 80 x 80, so the shared surface grows to the
  // maximum of each direction, 100 x 80.
  EXPECT_EQ(shared.size(), (SIZE{100, 80})) << "the larger extent in each direction";
  EXPECT_EQ(shared.get_last_draw_wnd(), second.GetSafeHwnd());
  // The smaller 60 x 40 still fits the 100 x 80 surface, so the resize must leave it alone, with
  // the second control still noted as its last user.
  first.GetWxWindow()->SetSize(60, 40);
  kv_gui::pump(20);
  EXPECT_EQ(first.client_size(), (SIZE{60, 40}));
  EXPECT_EQ(shared.get_last_draw_wnd(), second.GetSafeHwnd()) << "not re-created";

  // Redraw off: refresh neither invalidates nor draws; on: one draw at once
  // and one at the next paint.
  kv_gui::pump(20);
  first.SetRedraw(false);
  // Taken after the pump above, so paints left over from creating and resizing are not counted as
  // draws of the refresh.
  const int before = first.draws;
  first.refresh(true);
  kv_gui::pump(20);
  EXPECT_EQ(first.draws, before);
  first.SetRedraw(true);
  EXPECT_GE(first.draws, before + 1);
  EXPECT_TRUE(kv_gui::pump_until([&] { return first.draws >= before + 2; }, 1000));

  // Keys: consumed by the handler or left to the toolkit.
  EXPECT_EQ(first.SendMessage(WM_KEYDOWN, VK_DOWN, 0), 1);
  EXPECT_EQ(first.SendMessage(WM_KEYDOWN, VK_UP, 0), 0);

  // The parent hears notifications; its answer comes back.
  EXPECT_EQ(first.notify(static_cast<UINT>(-1)), 7);
}

TEST(ControlBaseGui, MenuLoopsReachTheActiveView) {
  host h;
  test_control c;
  ASSERT_TRUE(c.create(WS_CHILD | WS_VISIBLE, {0, 0, 50, 20}, h.hwnd(), 403));
  c.SendMessage(WM_ENTERMENULOOP);  // no frame: nothing
  CKeloFrameWnd frame;
  auto view = std::make_shared<recording_view>();
  c.SendMessage(WM_ENTERMENULOOP);  // no view: nothing
  frame.SetActiveView(view);
  c.SendMessage(WM_ENTERMENULOOP);
  c.SendMessage(WM_EXITMENULOOP);
  // Entering the menu loop turns drawing off and leaving it turns drawing on again.
  EXPECT_EQ(view->calls, (std::vector<bool>{false, true}));
}

}  // namespace buttons_gui_test
