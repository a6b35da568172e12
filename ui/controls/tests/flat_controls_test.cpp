// Flat controls without windows: the flat state's transitions, the combo
// box's owner-draw style and its hidden open and close notifications, the
// edit field's hover reaching the combo box, the mutual and exclusive buddy
// links of edit and spin button, and the static's text formats.
#include <gtest/gtest.h>

#include "platform/ui/canvas.h"
#include "ui/controls/flat_controls.h"

namespace flat_controls_test {

using namespace Kelo;
using namespace kwin;

namespace {

struct probe : CKeloFlatControl_Base<CWnd> {};

}  // namespace

TEST(FlatState, TransitionsReportOnAndOff) {
  const struct {
    std::uint32_t before, clear, set, after;
    bool changed;
  } cases[] = {
      {0, 0, 0x1, 0x1, true},         // mouse over: on
      {0x1, 0, 0x2, 0x3, false},      // focus as well: still on
      {0x3, 0x1, 0, 0x2, false},      // mouse leaves, focus stays
      {0x2, 0x2, 0, 0, true},         // focus goes: off
      {0, 0, 0x100, 0x100, true},     // the child's mouse
      {0x100, 0x100, 0x200, 0x200, false},
  };
  for (const auto& c : cases) {
    probe p;
    p.OnStateChange(0, c.before);
    EXPECT_EQ(p.OnStateChange(c.clear, c.set), c.changed) << std::hex << c.before << " " << c.set;
    EXPECT_EQ(p.flat_state(), c.after);
  }
}

TEST(FlatComboBox, OwnerDrawStyleAndHiddenNotifications) {
  CKeloFlatComboBox combo;
  CREATESTRUCT cs;
  cs.style = WS_CHILD | CBS_DROPDOWN;
  EXPECT_TRUE(combo.PreCreateWindow(cs));
  EXPECT_EQ(cs.style, WS_CHILD | CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_CLIPCHILDREN);
  CKeloFlatComboBox variable;
  cs.style = CBS_OWNERDRAWVARIABLE;
  variable.PreCreateWindow(cs);
  EXPECT_EQ(cs.style, CBS_OWNERDRAWVARIABLE | WS_CLIPCHILDREN) << "an owner-draw style stays";

  EXPECT_FALSE(combo.is_highlighted());
  EXPECT_EQ(combo.WindowProc(OCM_COMMAND, MAKEWPARAM(5, CBN_DROPDOWN), 0), 1) << "the parent does not hear it";
  EXPECT_TRUE(combo.is_dropped());
  EXPECT_TRUE(combo.is_highlighted());
  EXPECT_EQ(combo.WindowProc(OCM_COMMAND, MAKEWPARAM(5, CBN_CLOSEUP), 0), 1);
  EXPECT_FALSE(combo.is_dropped());
  EXPECT_EQ(combo.CompareItem(), 0);
}

TEST(FlatComboBox, EditFieldHoverHighlightsTheCombo) {
  CKeloFlatComboBox combo;
  auto& edit = static_cast<CKeloFlatControl_Base<CKeloEditCtrl>&>(combo.GetEditCtrl());
  EXPECT_TRUE(edit.OnStateChange(0, 0x1));
  EXPECT_EQ(combo.flat_state(), 0x100u);
  EXPECT_TRUE(combo.is_highlighted());
  edit.OnStateChange(0x1, 0x2);
  EXPECT_EQ(combo.flat_state(), 0x200u);
  edit.OnStateChange(0x2, 0);
  EXPECT_FALSE(combo.is_highlighted());
}

TEST(FlatBuddies, LinksAreMutualAndExclusive) {
  CKeloFlatEditCtrl edit, other;
  CKeloFlatSpinButtonCtrl a;
  {
    CKeloFlatSpinButtonCtrl b;
    edit.SetBuddySpin(&a);
    EXPECT_EQ(a.GetBuddyEdit(), &edit);
    edit.SetBuddySpin(&b);
    EXPECT_EQ(a.GetBuddyEdit(), nullptr) << "A keeps no edit";
    EXPECT_EQ(b.GetBuddyEdit(), &edit);
    EXPECT_EQ(edit.GetBuddySpin(), &b);
    // Linking B from another edit takes it away from the first.
    b.SetBuddyEdit(&other);
    EXPECT_EQ(edit.GetBuddySpin(), nullptr);
    EXPECT_EQ(other.GetBuddySpin(), &b);
    b.SetBuddyEdit(&other);  // the same partner again changes nothing
    EXPECT_EQ(other.GetBuddySpin(), &b);
  }
  EXPECT_EQ(other.GetBuddySpin(), nullptr) << "destroying B unlinks the edit";
  // A buddy's hover counts for the edit's border.
  other.SetBuddySpin(&a);
  const COLORREF plain = other.border_color();
  a.OnStateChange(0, 0x1);
  EXPECT_NE(other.border_color(), plain);
  EXPECT_EQ(other.border_color(), flat_colors::current().highlight_frame);
}

TEST(FlatStatic, FormatFlags) {
  const struct {
    DWORD type, style;
    UINT flags;
  } cases[] = {
      {SS_LEFT, 0, DT_WORDBREAK},
      {SS_CENTER, SS_NOPREFIX, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX},
      {SS_RIGHT, SS_EDITCONTROL, DT_RIGHT | DT_WORDBREAK | DT_EDITCONTROL},
      {SS_LEFTNOWORDWRAP, SS_ENDELLIPSIS, DT_EXPANDTABS | DT_END_ELLIPSIS},
      {SS_ICON, SS_PATHELLIPSIS, DT_SINGLELINE | DT_PATH_ELLIPSIS},
      {SS_LEFT, SS_WORDELLIPSIS, DT_WORDBREAK | DT_WORD_ELLIPSIS},
  };
  for (const auto& c : cases) EXPECT_EQ(CKeloFlatStatic::format_flags(c.type, c.style), c.flags) << c.type;
}

}  // namespace flat_controls_test
