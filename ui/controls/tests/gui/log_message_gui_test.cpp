// The log buffer and its dialog: the button table, the default button, the
// caption, the virtual list's texts and icons, the column width, and the
// handler that takes the buffer in place of the dialog.
#include <gtest/gtest.h>
#include <wx/window.h>

#include <functional>

#include "kernel/foundation/tests/scope_end.h"
#include "kernel/xml/path_conf.h"
#include "platform/ui/dc.h"
#include "platform/ui/window_class.h"
#include "ui/base/app_identity.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/log_buffer.h"
#include "ui/controls/log_message_dialog.h"
#include "ui/controls/tests/gui/gui_support.h"

namespace log_message_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

// Runs the log dialog for real and inspects it from inside its own modal loop. The probe queues
// its on_init callback after the base class has set the dialog up, run() blocks in DoModal, and
// the callback checks the controls and then closes the dialog by a click or EndDialog, which gives
// run() its result. So on_init has to be set before run(), and it has to end the dialog or the
// test never returns. The remaining tests use the buffer without opening a dialog, for text
// measuring and for the message handler.
class probe : public CLogMessageDialog {
 public:
  using CLogMessageDialog::CLogMessageDialog;
  std::function<void(probe&)> on_init;
  bool OnInitDialog() override {
    const bool r = CLogMessageDialog::OnInitDialog();
    // CallAfter puts the checks off until the event loop runs, when initialization has returned.
    // An empty on_init is skipped, since calling an empty std::function throws.
    if (on_init) GetWxWindow()->CallAfter([this] { on_init(*this); });
    return r;
  }
  // A control that does not exist counts as hidden. IsShown reads the control's own flag, so it
  // does not depend on whether the dialog itself is on screen.
  bool shown(unsigned id) const {
    wxWindow* w = window_of(GetDlgItem(static_cast<int>(id)));
    return w && w->IsShown();
  }
};

std::int64_t run(probe& dlg) {
  // The scope has to live through the whole modal loop; it ends only after DoModal has produced
  // its result.
  module_state_scope scope(keloview_module());
  return dlg.DoModal(keloview_resources());
}


std::u16string text(unsigned id) {
  // Loaded here as well, so the helper does not depend on which test ran first.
  kv_gui::load_library_texts();
  const CKeloString s = keloview_resources().getString(id);
  return std::u16string(s.GetString(), static_cast<std::size_t>(s.GetLength()));
}

}  // namespace

TEST(LogMessageGui, ButtonTable) {
  // The rows below take their expected texts from the same resources as the dialog. Without loaded
  // texts both sides could be equally empty and still match, hence this check and the two literal
  // ones.
  ASSERT_TRUE(kv_gui::load_library_texts());
  EXPECT_EQ(text(CLogMessageDialog::text_ok), u"OK");
  EXPECT_EQ(text(CLogMessageDialog::text_ignore), u"Ignore");
  CKeloLogBuffer buffer;
  buffer.Add(CKeloLogBuffer::log_error, u"The file could not be read.");
  // One row for each value of the buttons argument. A result of -1 means the button has none; 0
  // behaves like 1, and 3 is the only value that shows two buttons, with OK as the second and the
  // default.
  struct row {
    UINT buttons;
    bool second_shown;
    std::u16string first_text;
    int first_result, second_result;
    unsigned default_id;
  } rows[] = {
      {1, false, text(CLogMessageDialog::text_ok), IDOK, -1, CLogMessageDialog::IDC_BUTTON1},
      {0, false, text(CLogMessageDialog::text_ok), IDOK, -1, CLogMessageDialog::IDC_BUTTON1},
      {2, false, text(CLogMessageDialog::text_ignore), IDIGNORE, -1, CLogMessageDialog::IDC_BUTTON1},
      {3, true, text(CLogMessageDialog::text_ignore), IDIGNORE, IDOK, CLogMessageDialog::IDC_BUTTON2},
  };
  for (const row& r : rows) {
    probe dlg(&buffer, r.buttons);
    bool checked = false;
    // Captures by reference are fine here because run() returns before the row, the flag or the
    // dialog goes out of scope.
    dlg.on_init = [&](probe& d) {
      EXPECT_TRUE(d.shown(CLogMessageDialog::IDC_BUTTON1));
      EXPECT_EQ(d.shown(CLogMessageDialog::IDC_BUTTON2), r.second_shown);
      EXPECT_EQ(d.GetDlgItemText(CLogMessageDialog::IDC_BUTTON1), r.first_text);
      if (r.second_shown) {
        EXPECT_EQ(d.GetDlgItemText(CLogMessageDialog::IDC_BUTTON2), text(CLogMessageDialog::text_ok));
      }
      EXPECT_EQ(d.ButtonResult(0), r.first_result);
      EXPECT_EQ(d.ButtonResult(1), r.second_result);
      EXPECT_EQ(static_cast<unsigned>(d.DefaultButtonId()), r.default_id);
      EXPECT_EQ(d.GetWindowText(), KeloAppName());
      // A hidden button without a result ignores a click.
      d.OnCommand(MAKEWPARAM(CLogMessageDialog::IDC_BUTTON2, BN_CLICKED), 0);
      // Clicks the last visible button, which ends the dialog: 2 gives IDIGNORE from the first
      // button, 3 gives IDOK from the second. For 3 the click before this one already hit the same
      // visible button, so both carry the same result.
      d.OnCommand(MAKEWPARAM(r.second_shown ? CLogMessageDialog::IDC_BUTTON2 : CLogMessageDialog::IDC_BUTTON1,
                             BN_CLICKED),
                  0);
      checked = true;
    };
    EXPECT_EQ(run(dlg), r.second_shown ? r.second_result : r.first_result) << r.buttons;
    // Shows that the callback really ran; the result alone would not tell that its checks were
    // made.
    EXPECT_TRUE(checked);
  }
}

TEST(LogMessageGui, VirtualRowsIconsAndColumnWidth) {
  CKeloLogBuffer buffer;
  // The call is static and names no buffer, yet the entry lands in the one alive here. The -1
  // comes back in place of a button id.
  EXPECT_EQ(CKeloLogBuffer::MessageBoxW(u"Short", CKeloLogBuffer::MB_ICONHAND), -1);
  EXPECT_EQ(CKeloLogBuffer::MessageBoxW(u"Note", 0x40), -1);
  EXPECT_TRUE(buffer.HasErrors());
  ASSERT_EQ(buffer.Entries().size(), 2u);
  EXPECT_EQ(buffer.Entries()[0].type, CKeloLogBuffer::log_error);
  EXPECT_EQ(buffer.Entries()[1].type, CKeloLogBuffer::log_info);
  {
    probe dlg(&buffer, 1);
    dlg.on_init = [](probe& d) {
      CListCtrl& list = d.List();
      EXPECT_EQ(list.GetItemCount(), 2);
      EXPECT_EQ(list.GetItemText(0, 0), u"Short");
      // Short messages leave the column at the list's width.
      EXPECT_EQ(list.GetColumnWidth(0), list.GetClientRect().width());
      // A virtual list holds no texts or icons and asks for them by notification. Sending the
      // request straight to WindowProc tests the answer without waiting for a paint.
      NMLVDISPINFO info;
      info.hdr.idFrom = CLogMessageDialog::IDC_LIST;
      info.hdr.code = LVN_GETDISPINFOW;
      info.item.mask = LVIF_IMAGE | LVIF_TEXT;
      info.item.iItem = 1;
      d.WindowProc(WM_NOTIFY, CLogMessageDialog::IDC_LIST, reinterpret_cast<LPARAM>(&info));
      EXPECT_EQ(info.item.iImage, app_icon_log_info);
      info.item.iItem = 0;
      d.WindowProc(WM_NOTIFY, CLogMessageDialog::IDC_LIST, reinterpret_cast<LPARAM>(&info));
      EXPECT_EQ(info.item.iImage, app_icon_log_error);
      // Only rows 0 and 1 exist. The -7 and the null pointer are markers that must survive, which
      // shows that a request past the end leaves the structure untouched.
      info.item.iItem = 5;
      info.item.iImage = -7;
      info.item.pszText = nullptr;
      d.WindowProc(WM_NOTIFY, CLogMessageDialog::IDC_LIST, reinterpret_cast<LPARAM>(&info));
      EXPECT_EQ(info.item.iImage, -7);
      EXPECT_EQ(info.item.pszText, nullptr);
      d.EndDialog(IDCANCEL);
    };
    EXPECT_EQ(run(dlg), IDCANCEL);
  }
  // A message longer than the list makes the column wider (scrolling).
  buffer.Add(CKeloLogBuffer::log_info, std::u16string(300, u'W'));
  // The buffer now has three entries, and a new dialog is opened to size its column from them.
  probe dlg(&buffer, 1);
  dlg.on_init = [](probe& d) {
    CListCtrl& list = d.List();
    EXPECT_GT(list.GetColumnWidth(0), list.GetClientRect().width());
    d.EndDialog(IDOK);
  };
  EXPECT_EQ(run(dlg), IDOK);
}

TEST(LogMessageGui, WidestTextMatchesExactMeasure) {
  CKeloLogBuffer buffer;
  // Lengths run from 1 to 37 and start over: i = 36 gives 37 letters, i = 37 gives 1 again.
  for (int i = 0; i < 200; ++i) buffer.Add(CKeloLogBuffer::log_warning, std::u16string(static_cast<std::size_t>(i % 37 + 1), u'i'));
  // Picking the widest row by character count alone would settle on a 37-letter row and could miss
  // this one.
  buffer.Add(CKeloLogBuffer::log_warning, u"WWWWWWWWWW");  // fewer characters, wider
  buffer.Add(CKeloLogBuffer::log_warning, u"河川の水位が上がりました");
  CDC dc;
  int exact = 0;
  // Measures every entry on the same device context that WidestText gets, so both use one font and
  // the results must be equal, not just close.
  for (const auto& e : buffer.Entries()) exact = std::max(exact, static_cast<int>(dc.GetTextExtent(e.text).cx));
  EXPECT_EQ(CLogMessageDialog::WidestText(dc, buffer), exact);
}

namespace {
// The handler is a plain function and can capture nothing, so the entries travel back to the test
// through this variable. It is a copy and stays valid after the handler returns.
std::vector<CKeloLogBuffer::LogData> g_handed;
void recording_handler(const std::vector<CKeloLogBuffer::LogData>& entries) { g_handed = entries; }
}  // namespace

TEST(LogMessageGui, ShowMessageWithoutEntriesOrWithAHandler) {
  CKeloLogBuffer buffer;
  // With nothing to show the answer is 1 at once, although 3 asks for two buttons; no dialog opens
  // that someone would have to close.
  EXPECT_EQ(buffer.ShowMessage(3), 1);
  EXPECT_FALSE(buffer.HasErrors());
  buffer.Add(CKeloLogBuffer::log_info, u"note");
  EXPECT_FALSE(buffer.HasErrors());
  g_handed.clear();
  CKeloLogBuffer::MessageHandler old = CKeloLogBuffer::SetMessageHandler(&recording_handler);
  // Restores the previous handler even when the ASSERT below leaves the test early; otherwise
  // later tests would keep reporting to this one.
  kelo_test::at_scope_end restore_handler([old] { CKeloLogBuffer::SetMessageHandler(old); });
  EXPECT_EQ(buffer.ShowMessage(2), 1);
  ASSERT_EQ(g_handed.size(), 1u);
  EXPECT_EQ(g_handed[0].text, u"note");
}

}  // namespace log_message_gui_test
