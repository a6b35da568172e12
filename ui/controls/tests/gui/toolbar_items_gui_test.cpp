// The tool-bar combo button's edit field telling its owner about Enter,
// Escape and the focus leaving, and the label button drawn alike enabled
// and disabled where a plain button greys its text.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <utility>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/window_class.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/toolbar_items.h"

namespace toolbar_items_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

// Owner window of the combo test, attached to a wxPanel. It splits each WM_COMMAND into id and
// code, keeps the sender's handle beside it and answers 0; every other message goes on to CWnd.
// The two vectors grow together, so one index means the same command in both.
struct command_parent : CWnd {
  std::vector<std::pair<unsigned, unsigned>> commands;  // id, code
  std::vector<std::uint32_t> senders;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_COMMAND) {
      commands.emplace_back(LOWORD(w), HIWORD(w));
      senders.push_back(static_cast<std::uint32_t>(l));
      return 0;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

// Reads row by row from the top left, so two canvases of equal size give equal vectors exactly
// when every pixel agrees.
std::vector<std::uint32_t> pixels(const image_canvas& c) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) out.push_back(c.pixel(x, y));
  return out;
}

}  // namespace

TEST(ToolBarItemsGui, ComboEditTellsEnterEscapeAndFocusLoss) {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "tool bar", wxPoint(30, 30), wxSize(320, 100));
  wxPanel* panel = new wxPanel(frame);
  wxTextCtrl* other = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(200, 10), wxSize(80, 24));
  command_parent parent;
  // Attached before the button is made, so the combo box already finds its owner when it is
  // created.
  parent.Attach(panel);
  frame->Show();
  kv_gui::pump(30);
  {
    auto button = CKeloToolBarComboBoxButton::CreateObject();
    button->m_nID = 512;
    ASSERT_TRUE(button->CreateCombo(&parent, RECT{10, 10, 160, 34}, WS_CHILD | WS_VISIBLE | 0x2));
    auto* edit = dynamic_cast<CKeloToolBarComboBoxEdit*>(button->GetEditCtrl());
    ASSERT_NE(edit, nullptr) << "the button makes the library's edit";

    edit->SendMessage(WM_KEYDOWN, VK_RETURN, 1);
    edit->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    // The letter is the counter-check: three keys go in, and only Enter and Escape may come out as
    // commands.
    edit->SendMessage(WM_KEYDOWN, 'A', 1);
    kv_gui::pump(30);
    ASSERT_EQ(parent.commands.size(), 2u) << "other keys are not told";
    EXPECT_EQ(parent.commands[0], (std::pair<unsigned, unsigned>{512, 1000}));
    EXPECT_EQ(parent.commands[1], (std::pair<unsigned, unsigned>{512, 1001}));
    EXPECT_EQ(parent.senders[0], button->GetComboBox()->GetSafeHwnd().value) << "from the combo box";

    // The edit must really hold the focus before it can lose it, hence the pump between the two
    // SetFocus calls.
    edit->GetWxWindow()->SetFocus();
    kv_gui::pump(30);
    other->SetFocus();
    EXPECT_TRUE(kv_gui::pump_until([&] { return parent.commands.size() == 3; }, 1000));
    ASSERT_EQ(parent.commands.size(), 3u);
    EXPECT_EQ(parent.commands[2].second, 4u) << "CBN_KILLFOCUS";
  }
  // The block above has let go of the button by now; the panel is detached before Destroy, since
  // parent lives on the stack.
  parent.Detach();
  frame->Destroy();
  kv_gui::pump(10);
}

TEST(ToolBarItemsGui, LabelButtonIsNeverGreyed) {
  CKeloToolbarLabelButton label(700, u"Rainfall");
  EXPECT_TRUE(label.m_bText);
  EXPECT_EQ(label.m_iImage, -1);
  CMFCToolBarButton plain(701, -1, u"Rainfall");
  plain.m_bText = true;
  // Each call paints on a fresh canvas with the same background, so the style is the only
  // difference between two results. The style stays on the button afterwards, which is why the
  // label still reads TBBS_DISABLED below.
  auto draw = [](CMFCToolBarButton& b, UINT style) {
    image_canvas c(80, 22);
    c.FillSolidRect(RECT{0, 0, 80, 22}, 0xC0C0C0);
    b.SetStyle(style);
    b.OnDraw(c, RECT{0, 0, 80, 22}, false);
    return pixels(c);
  };
  const auto enabled = draw(label, 0);
  EXPECT_EQ(draw(label, TBBS_DISABLED), enabled);
  EXPECT_EQ(label.GetStyle(), TBBS_DISABLED) << "the style is kept as given";
  // Shows that the pixel comparison can see greyed text at all; without it the equality for the
  // label would prove little.
  EXPECT_NE(draw(plain, TBBS_DISABLED), draw(plain, 0)) << "a plain button greys its text";
}

}  // namespace toolbar_items_gui_test
