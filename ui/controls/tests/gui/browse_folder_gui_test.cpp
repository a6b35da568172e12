// Folder and file-name helpers on a dialog's edit: a folder picked in
// another letter case leaves the edit alone, a new one replaces it; a file
// name is written relative to the base folder.
#include <gtest/gtest.h>

#include "kernel/foundation/tests/temp_tree.h"
#include "ui/controls/file_dialogs.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tests/scripted_chooser.h"

namespace browse_folder_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

// Widens byte by byte without decoding, so the result matches the path only while the temporary
// folder's name is plain ASCII.
std::u16string u(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string upper(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return s;
}

}  // namespace

TEST(BrowseHelpersGui, FolderForAnEditAndFileNamesRelativeToABase) {
  kelo_test::temp_tree tree;
  tree.file("data/rain.csv");
  kv_test::scripted_chooser chooser;
  CKeloDialog dlg(104u, nullptr, false);
  ASSERT_EQ(dlg.Create(104u, nullptr), 1);
  const HWND edit = dlg.GetDlgItem(1300);
  const std::u16string folder = u(tree.at("data"));

  // Two spaces before and one after: the opening folder must be trimmed, while the edit must keep
  // its text to the last space when the pick differs only in case.
  SetWindowText(edit, u"  " + folder + u" ");
  chooser.steps.push_back({{upper(folder)}});
  EXPECT_FALSE(KeloBrowseFolder(&dlg, 1300, u"Pick", nullptr, pathname(u"/"), true));
  EXPECT_EQ(GetWindowText(edit), u"  " + folder + u" ");
  EXPECT_EQ(chooser.requests[0].initial_dir, folder) << "the edit's text, trimmed";
  EXPECT_EQ(chooser.requests[0].title, u"Pick");
  EXPECT_EQ(chooser.requests[0].button_id, 1u);

  SetWindowText(edit, u"");
  // The answer is queued before the call that uses it, and requests[n] belongs to the nth call, so
  // the order of these blocks matters.
  chooser.steps.push_back({{folder}});
  EXPECT_TRUE(KeloBrowseFolder(&dlg, 1300, u"Pick", nullptr, tree.path(), false));
  EXPECT_EQ(chooser.requests[1].initial_dir, u(tree.root())) << "the default folder for an empty edit";
  EXPECT_EQ(GetWindowText(edit), folder);

  chooser.steps.push_back({{u(tree.at("data/rain.csv"))}});
  // The edit still holds the absolute folder from the step above. The picked file lies under the
  // base tree.path(), so root/data/rain.csv is written as data/rain.csv.
  EXPECT_TRUE(KeloBrowseFileName(&dlg, 1300, 1, u"csv", u"CSV|*.csv||", tree.path(), DWORD(-1), true));
  EXPECT_EQ(GetWindowText(edit), u"data/rain.csv");
  EXPECT_EQ(chooser.requests[2].initial_dir, folder + u"\\") << "the folder the edit named";
  EXPECT_TRUE(chooser.requests[2].initial_name.empty());
  // No step was queued for this call, and the chooser answers that as a cancel.
  EXPECT_FALSE(KeloBrowseFileName(&dlg, 1300, 1, nullptr, nullptr, tree.path(), DWORD(-1), true)) << "cancelled";
  dlg.DestroyWindow();
  kv_gui::pump(10);
}

}  // namespace browse_folder_gui_test
