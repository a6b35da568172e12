// The configuration dialog: pages from the modules under roots and folders,
// which page a root or folder shows, the apply protocol of OK, Apply and
// Cancel, a page that does not read back, no pages at all, and the first
// root that stays expanded.
#define KELO_TEST_DATA_DIR KELO_UIMGR_TEST_DATA "/.."
#include <wx/dialog.h>
#include <wx/treectrl.h>

#include <functional>
#include <vector>

#include "kernel/foundation/message_box.h"
#include "platform/ui/data_exchange.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/framework/property_page.h"
#include "ui/framework/property_sheet.h"
#include "ui/framework/tests/uimgr/uimgr_support.h"
#include "ui/tests/scripted_dialogs.h"

namespace property_sheet_test {

using namespace Kelo;
using kwin::CDataExchange;
using kwin::HTREEITEM;
using kwin::SIZE;
using kwin::TVE_COLLAPSE;
using kwin::TVIS_EXPANDED;

namespace {

// A page whose callbacks only count, so a test can tell how often the sheet filled, activated,
// left or applied it. The counters and `fail` belong to the page object, not to a sheet, and carry
// over when the same page is shown in another one.
struct test_page : CKeloPropertyPage {
  test_page(CKeloModule* module, unsigned id, const char16_t* caption)
      : CKeloPropertyPage(module), id(id), caption(caption) {}
  unsigned id;
  CKeloString caption;
  int applied = 0, activated = 0, deactivated = 0, filled = 0;
  // When set, the page refuses to be read back, as if a field held bad input; filling it still
  // works.
  bool fail = false;

  CKeloString GetPageCaption() const override { return caption; }
  unsigned GetDialogTemplateId() const override { return id; }
  const resource_mgr* GetResourceMgr() const override { return nullptr; }
  void OnApply() override { ++applied; }
  void OnSetActive() override {
    ++activated;
    CKeloPropertyPage::OnSetActive();
  }
  void OnKillActive() override { ++deactivated; }
  // One routine serves both directions. With `m_bSaveAndValidate` false the controls are being
  // filled and only `filled` moves; with it true the page's values are being read back, and `fail`
  // turns that into a failure.
  void DoDataExchange(CDataExchange* dx) override {
    if (!dx->m_bSaveAndValidate) ++filled;
    if (dx->m_bSaveAndValidate && fail) dx->Fail();
  }
};

// Root "Settings" with pages A and B, and under it folder "More" with C.
struct page_module : CKeloModule {
  // A and C share dialog template 4500 and B uses 4501. B is the page the size test expects to be
  // the largest.
  explicit page_module(CKeloModuleMgr& mgr)
      : CKeloModule(u"pages", mgr, uimgr_test::test_module()),
        a(this, 4500, u"Page A"),
        b(this, 4501, u"Page B"),
        c(this, 4500, u"Page C") {}
  // Mutable because `OnAddConfigPages` is const, yet has to hand the sheet non-const pages and
  // note the tree items it gets back.
  mutable test_page a, b, c;
  // Null until a sheet asks for the pages. Each call overwrites them, so they are good only for
  // the sheet that asked last.
  mutable HTREEITEM root = nullptr, folder = nullptr, itemA = nullptr, itemB = nullptr, itemC = nullptr;
  HTREEITEM OnAddConfigPages(CKeloPropertySheet& sheet, HTREEITEM parent) const override {
    root = sheet.AddRoot(u"Settings", parent);
    itemA = sheet.AddPage(&a, u"Page A", root);
    itemB = sheet.AddPage(&b, u"Page B", root);
    folder = sheet.AddFolder(u"More", root);
    itemC = sheet.AddPage(&c, u"Page C", folder);
    return root;
  }
};

// Members are destroyed in reverse order, so the sheet goes first, while the dialog hook and the
// module manager it was built with still exist. Keep `sheet` last.
struct PropertySheet : testing::Test {
  CKeloModuleMgr mgr;
  page_module* pages = nullptr;
  kv_test::scripted_dialogs hook;
  std::unique_ptr<CKeloPropertySheet> sheet;

  void SetUp() override {
    mgr.load_modules(static_cast<const char16_t* const*>(nullptr), 0);
    // Added to the manager before the sheet is made, so that its pages are there to be collected.
    // The fixture keeps a plain pointer and does not delete it.
    pages = new page_module(mgr);
    mgr.add_module(pages);
    ASSERT_TRUE(mgr.ui_mgr()->OnCreate());
    sheet = std::make_unique<CKeloPropertySheet>(nullptr, mgr);
  }

  // Runs the sheet; `script` runs inside the modal run once it is shown.
  std::intptr_t run(std::function<void(wxDialog*)> script) {
    // The step only queues the script and returns; the script then runs from the dialog's own
    // event loop. It is captured by value because it runs after the step has returned. Each script
    // must end the dialog itself, or `DoModal` does not come back.
    hook.steps.push_back([script](wxDialog* d) {
      d->CallAfter([d, script] {
        uimgr_test::pump_until([d] { return d->IsShownOnScreen(); });
        script(d);
      });
      return wxID_NONE;
    });
    return sheet->DoModal();
  }
  void select(HTREEITEM item) { sheet->tree().SelectItem(item); }
  bool apply_enabled(wxDialog* d) const { return d->FindWindow(CKeloPropertySheet::apply_id)->IsEnabled(); }
};

TEST_F(PropertySheet, RootsAndFoldersShowTheirFirstPageThenTheLastShown) {
  const std::intptr_t result = run([&](wxDialog* d) {
    // The first root's first page shows at the start, and its item is the
    // one highlighted.
    EXPECT_EQ(sheet->current_page(), &pages->a);
    EXPECT_EQ(sheet->tree().GetSelectedItem(), pages->itemA);
    EXPECT_EQ(pages->a.activated, 1);
    EXPECT_GE(pages->a.filled, 1);
    EXPECT_FALSE(apply_enabled(d));
    // The page windows are made when first shown, on the page area.
    EXPECT_EQ(pages->b.GetWxWindow(), nullptr);
    select(pages->itemB);
    EXPECT_EQ(sheet->current_page(), &pages->b);
    EXPECT_EQ(pages->a.deactivated, 1);
    ASSERT_NE(pages->b.GetWxWindow(), nullptr);
    EXPECT_TRUE(pages->b.GetWxWindow()->IsShown());
    EXPECT_FALSE(pages->a.GetWxWindow()->IsShown());
    EXPECT_EQ(pages->b.GetWxWindow()->GetPosition(), d->FindWindow(CKeloPropertySheet::page_area_id)->GetPosition());
    select(pages->folder);
    EXPECT_EQ(sheet->current_page(), &pages->c);
    // C was shown last, but it hangs under the folder. The root goes back to B, the last shown
    // among the pages directly under it.
    select(pages->root);
    EXPECT_EQ(sheet->current_page(), &pages->b);
    select(pages->folder);
    EXPECT_EQ(sheet->current_page(), &pages->c);
    // The status text is cleared when a page becomes active.
    sheet->SetStatusText(u"busy");
    EXPECT_EQ(sheet->GetStatusText(), u"busy");
    select(pages->itemA);
    EXPECT_EQ(sheet->GetStatusText(), u"");
    // The first root cannot be collapsed.
    sheet->tree().Expand(pages->root, TVE_COLLAPSE);
    EXPECT_TRUE(sheet->tree().GetItemState(pages->root, TVIS_EXPANDED) & TVIS_EXPANDED);
    sheet->OnCancel();
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(pages->a.applied + pages->b.applied + pages->c.applied, 0);
}

TEST_F(PropertySheet, SheetFitsTheLargestPage) {
  run([&](wxDialog* d) {
    const SIZE most = sheet->MeasureMaxSize();
    SIZE large{0, 0};
    ASSERT_TRUE(pages->b.GetPageSize(sheet->font_name(), sheet->font_size(), large));
    EXPECT_EQ(most.cx, large.cx);
    EXPECT_EQ(most.cy, large.cy);
    const wxRect area = d->FindWindow(CKeloPropertySheet::page_area_id)->GetRect();
    // The width follows the window's rectangle, frame included.
    EXPECT_GE(area.width + 16, large.cx);
    // The height must match exactly, while the width above may fall up to 16 pixels short of the
    // page's.
    EXPECT_EQ(area.height, large.cy);
    // OK, Cancel and Apply stay below the page area.
    EXPECT_GT(d->FindWindow(IDOK)->GetPosition().y, area.y + area.height);
    sheet->OnCancel();
  });
}

// What pressing OK or Apply does with pages in these states.
struct apply_case {
  const char* name;
  // `failShown` makes page A, the one on display, refuse to read back; `useApply` presses Apply
  // instead of OK.
  bool modifyA, modifyC, failShown, useApply;
  std::intptr_t result;  // 0: still open
  int appliedA, appliedC;
};

TEST_F(PropertySheet, ApplyProtocol) {
  const apply_case cases[] = {
      {"OK applies every modified page once, shown or not", true, true, false, false, IDOK, 1, 1},
      {"Apply applies and keeps the sheet open", true, false, false, true, 0, 1, 0},
      {"nothing modified: OK applies nothing", false, false, false, false, IDOK, 0, 0},
      {"a page that does not read back stops OK", true, true, true, false, 0, 0, 0},
      {"a page that does not read back stops Apply", true, true, true, true, 0, 0, 0},
  };
  for (const apply_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The page objects outlive each case's sheet, so counts, failure and modified marks from the
    // case before are wiped first.
    for (test_page* p : {&pages->a, &pages->b, &pages->c}) p->applied = 0, p->fail = false, p->SetModified(false);
    sheet = std::make_unique<CKeloPropertySheet>(nullptr, mgr);
    bool stillOpen = false;
    const std::intptr_t result = run([&](wxDialog* d) {
      if (c.modifyA) pages->a.SetModified(true);
      // C is never selected in this test, so its being applied shows that OK also reaches modified
      // pages that were not shown.
      pages->c.SetModified(c.modifyC);
      EXPECT_EQ(apply_enabled(d), c.modifyA || c.modifyC);
      pages->a.fail = c.failShown;
      if (c.useApply) {
        wxWindow* apply = d->FindWindow(CKeloPropertySheet::apply_id);
        wxCommandEvent press(wxEVT_BUTTON, CKeloPropertySheet::apply_id);
        // The event is handled within this call, so the state checked next is already the outcome
        // of the press.
        press.SetEventObject(apply);
        apply->ProcessWindowEvent(press);
      } else
        sheet->OnOK();
      stillOpen = d->IsShown() && d->IsModal();
      if (stillOpen) {
        if (!c.failShown) {
          EXPECT_FALSE(apply_enabled(d));
          EXPECT_FALSE(pages->a.IsModified());
        } else {
          EXPECT_TRUE(pages->a.IsModified());
          EXPECT_TRUE(apply_enabled(d));
        }
        // Lets the page read back again before the sheet is cancelled to end the modal run.
        pages->a.fail = false;
        sheet->OnCancel();
      }
    });
    // A sheet left open is closed by the script's own cancel, so `result` is then IDCANCEL and
    // says nothing about the button. Such a run counts as 0: the Apply case returns IDCANCEL but
    // compares 0 with 0.
    EXPECT_EQ(stillOpen ? 0 : result, c.result);
    EXPECT_EQ(pages->a.applied, c.appliedA);
    EXPECT_EQ(pages->c.applied, c.appliedC);
    EXPECT_EQ(pages->b.applied, 0);
    if (c.result == IDOK) {
      EXPECT_FALSE(pages->a.IsModified() || pages->c.IsModified());
    }
  }
}

TEST_F(PropertySheet, APageThatDoesNotReadBackKeepsTheSelection) {
  run([&](wxDialog*) {
    select(pages->itemA);
    pages->a.fail = true;
    // A must be read back before it is left. It fails, so both the shown page and the highlighted
    // item have to stay on A; with `fail` cleared the same selection goes through.
    select(pages->itemB);
    EXPECT_EQ(sheet->current_page(), &pages->a);
    EXPECT_EQ(sheet->tree().GetSelectedItem(), pages->itemA);
    pages->a.fail = false;
    select(pages->itemB);
    EXPECT_EQ(sheet->current_page(), &pages->b);
    sheet->OnCancel();
  });
}

TEST(PropertySheetEmpty, NoPagesShowsTheTextAndCancels) {
  // Loaded first, because the message is compared with the resource texts, and the two texts
  // compared below must differ.
  ASSERT_TRUE(kv_test::load_keloview_texts());
  CKeloModuleMgr mgr;
  mgr.load_modules(static_cast<const char16_t* const*>(nullptr), 0);
  kv_test::scripted_dialogs hook;
  CKeloPropertySheet sheet(nullptr, mgr);
  // No step is scripted here: the sheet has to return by itself after its message box.
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  ASSERT_EQ(hook.boxes.size(), 1u);
  // Its own text, not the progress dialog's question.
  EXPECT_EQ(hook.boxes[0].text, keloview_resources().getString(keloview_text::noConfigPages).GetString());
  EXPECT_NE(keloview_resources().getString(keloview_text::noConfigPages),
            keloview_resources().getString(keloview_text::queryQuitProcess));
  EXPECT_TRUE(hook.boxes[0].style & wxICON_EXCLAMATION);
}

}  // namespace

}  // namespace property_sheet_test
