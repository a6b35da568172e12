// Dialog panes: only the low 16 bits of the template id count, the template
// rewritten from the XML resources serves the pane's own dialog and no
// other made meanwhile, the recorded rectangle sits at the frame's client
// origin, and activation is told once per change.
#include <gtest/gtest.h>
#include <wx/aui/framemanager.h>
#include <wx/frame.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/dock_manager.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/kelo_pane_dialog.h"
#include "ui/controls/tests/gui/gui_hosts.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tests/resource_fixture.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"

namespace pane_dialog_gui_test {

using namespace kwin;

namespace {

constexpr unsigned kTemplate = 160;  // "paneDialog" of the test resources
constexpr int kEdit = 1600;

const Kelo::resource_id_name_pair pane_dialogs[] = {{kTemplate, u"paneDialog"}, {0, nullptr}};
const Kelo::resource_id_name_pair pane_controls[] = {{kEdit, u"paneEdit"}, {0, nullptr}};
const Kelo::resource_initialize_data pane_data = {kv_test::test_strings, 1, 1, pane_dialogs, 2, pane_controls, 2};

class pane_dialog : public Kelo::CKeloPaneDialog {
 public:
  explicit pane_dialog(Kelo::CKeloModule& m) : CKeloPaneDialog(m, true) {}
  int activations = 0;
  // Made while this dialog is being created.
  std::function<void(pane_dialog&)> on_init;
  void OnPaneActivate() override { ++activations; }
  bool OnInitDialog() override {
    if (on_init) on_init(*this);
    return true;
  }
  int create(const Kelo::resource_mgr* res, unsigned id) {
    return Create(res, L"Pane", id, true, AFX_DEFAULT_PANE_STYLE, 0, AFX_CBRS_REGULAR_TABS,
                  AFX_DEFAULT_DOCKING_PANE_STYLE);
  }
};

struct docking_frame : kv_gui::docking_frame {
  docking_frame() : kv_gui::docking_frame("Dialog panes", wxPoint(30, 30), wxSize(800, 600)) {}
};

std::u16string edit_text(const CWnd& dialog) { return GetWindowText(dialog.GetDlgItem(kEdit)); }

}  // namespace

TEST(PaneDialogGui, OnlyTheLow16BitsOfTheTemplateIdCount) {
  docking_frame f;
  struct {
    unsigned id;
    int result;
  } const cases[] = {{kTemplate, 1}, {kTemplate + 0x10000, 1}, {kTemplate | 0xFFFF0000u, 1}, {0x10000, 0}, {9999, 0}};
  std::vector<std::unique_ptr<pane_dialog>> made;
  for (const auto& c : cases) {
    const std::size_t before = f.frame.GetPanes().size();
    made.push_back(std::make_unique<pane_dialog>(f.module));
    pane_dialog& d = *made.back();
    EXPECT_EQ(d.create(nullptr, c.id), c.result) << std::hex << c.id;
    EXPECT_EQ(d.GetDialogTemplateId(), c.id);
    EXPECT_EQ(f.frame.GetPanes().size(), before + (c.result ? 1 : 0)) << std::hex << c.id;
    if (c.result) {
      EXPECT_TRUE(d.GetDlgItem(kEdit)) << std::hex << c.id;
    }
  }
}

TEST(PaneDialogGui, RewrittenTemplateServesTheFirstDialogOnly) {
  kv_test::resource_texts res(
      "<resources><dialogs><dialog id='paneDialog' size='220, 70'>"
      "<control id='paneEdit' caption='Rewritten'/></dialog></dialogs></resources>",
      pane_data);
  ASSERT_TRUE(res.loaded);
  docking_frame f;
  pane_dialog d(f.module);
  // A dialog made from the same template while the pane is being made.
  CDialog inner(kTemplate, nullptr);
  d.on_init = [&](pane_dialog& self) { ASSERT_TRUE(inner.Create(kTemplate, self.GetWxWindow())); };
  ASSERT_EQ(d.create(res.mgr.get(), kTemplate + 0x10000), 1);
  EXPECT_EQ(edit_text(d), u"Rewritten");
  ASSERT_TRUE(inner.GetWxWindow());
  EXPECT_EQ(edit_text(inner), u"") << "the substitute is used once";
  EXPECT_EQ(d.Dialog().Template().cx, 220);
  EXPECT_EQ(inner.Template().cx, 120);

  // Without resources the template is used as it stands.
  pane_dialog plain(f.module);
  ASSERT_EQ(plain.create(nullptr, kTemplate), 1);
  EXPECT_EQ(edit_text(plain), u"");
  EXPECT_EQ(plain.Dialog().Template().cx, 120);
  inner.DestroyWindow();
}

TEST(PaneDialogGui, RecordedRectangleAndActivation) {
  docking_frame f;
  pane_dialog a(f.module), b(f.module);
  ASSERT_EQ(a.create(nullptr, kTemplate), 1);
  ASSERT_EQ(b.create(nullptr, kTemplate), 1);
  const POINT origin = ClientToScreen(f.frame.GetSafeHwnd(), POINT{0, 0});
  EXPECT_EQ(a.InitialRect().left, origin.x);
  EXPECT_EQ(a.InitialRect().top, origin.y);
  EXPECT_EQ(a.InitialRect().width(), f.frame.DockManager()->GetPane(a.GetWxWindow()).best_size.x);
  EXPECT_GT(a.InitialRect().height(), 0);

  // A, B, A: A hears it twice, B once.
  for (pane_dialog* p : {&a, &b, &a}) {
    f.frame.DockManager()->ActivatePane(p->GetWxWindow());
    f.idle();
    f.idle();
  }
  EXPECT_EQ(a.activations, 2);
  EXPECT_EQ(b.activations, 1);
  EXPECT_EQ(Kelo::KeloGetActivePane(), &a);
}

}  // namespace pane_dialog_gui_test
