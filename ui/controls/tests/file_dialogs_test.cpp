// File and folder choosers through a scripted chooser: the encoding choice,
// the extended dialog's extension and overwrite rules, multi-selection, the
// folder picker's new-folder button and check, and the folder helpers.
#include <gtest/gtest.h>

#include "kernel/foundation/tests/temp_tree.h"
#include "ui/controls/file_dialogs.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/controls/tests/scripted_chooser.h"

namespace file_dialogs_test {

using namespace Kelo;
using kv_test::scripted_boxes;
using kv_test::scripted_chooser;

// Widens each byte by itself, so it is right for ASCII only.
std::u16string u(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::u16string str(const CKeloString& s) { return std::u16string(s.GetString(), static_cast<std::size_t>(s.GetLength())); }

// A folder check that refuses whatever it is shown and counts how often it was asked.
struct refuse_all : IKeloCheckFolderSelectable {
  int asked = 0;
  bool ok(pathname&) override {
    ++asked;
    return false;
  }
};

// Each test gets its own chooser and its own temporary folder, so queued steps, recorded requests
// and files do not carry over from one test to the next.
class FileDialogs : public testing::Test {
 protected:
  // The tests compare titles and messages with the loaded texts. A failure here keeps the test
  // body from running at all.
  void SetUp() override { ASSERT_TRUE(kv_test::load_keloview_texts()); }
  // A test queues one step for each dialog that should get an answer and afterwards reads what the
  // dialog asked for from requests. A dialog run with no step queued ends as a cancel.
  scripted_chooser chooser;
  kelo_test::temp_tree tree;
};

TEST_F(FileDialogs, EncodingChoiceOnlyWhenAsked) {
  CKeloFileDialog plain(1, nullptr, nullptr, u"CSV|*.csv||");
  EXPECT_EQ(plain.GenerateControlId(), 2u);
  EXPECT_EQ(plain.GenerateControlId(), 3u);
  chooser.steps.push_back({{u"/a.csv"}});
  EXPECT_EQ(plain.DoModal(), kwin::IDOK);
  EXPECT_TRUE(chooser.requests[0].choice_items.empty());
  EXPECT_EQ(chooser.requests[0].flags, CKeloFileDialog::default_open_flags);
  EXPECT_EQ(chooser.requests[0].what, kwin::chooser_request::kind::open_file);

  // A first argument of 0 makes a save dialog and 1 an open dialog, as the default flags checked
  // in this test show.
  CKeloFileDialog utf8(0);
  utf8.m_codePage = 65001;
  // The step offers no path, which ends the dialog as a cancel; the 0 is the index of the encoding
  // picked.
  chooser.steps.push_back({{}, 0});  // the user picks ANSI, then cancels
  EXPECT_EQ(utf8.DoModal(), kwin::IDCANCEL);
  const kwin::chooser_request& r = chooser.requests[1];
  EXPECT_EQ(r.choice_items, (std::vector<std::u16string>{u"ANSI", u"UTF-8"}));
  // Code page 65001 preselects the second entry, UTF-8.
  EXPECT_EQ(r.choice_selected, 1);
  EXPECT_EQ(r.choice_label, kv_test::text_of(keloview_text::labelCharEncoding));
  EXPECT_EQ(r.flags, CKeloFileDialog::default_save_flags);
  // The picked encoding is written back even though the dialog was cancelled: index 0, ANSI,
  // becomes code page 0.
  EXPECT_EQ(utf8.m_codePage, 0);

  CKeloFileDialog odd(1);
  // 932 belongs to neither of the two entries, so no choice is offered and the member reads -1
  // after the run.
  odd.m_codePage = 932;
  odd.DoModal();
  EXPECT_EQ(odd.m_codePage, -1);
  EXPECT_TRUE(chooser.requests[2].choice_items.empty());
}

TEST_F(FileDialogs, ExtendedDialogEnsuresTheExtension) {
  struct row {
    std::u16string typed, returned;
  } rows[] = {
      {u"/data/out", u"/data/out.csv"},
      {u"/data/out.CSV", u"/data/out.CSV"},
      {u"/old.data/out", u"/old.data/out.csv"},
      {u"/data/out.txt", u"/data/out.txt.csv"},
  };
  // The rows show three rules: the comparison ignores case, so .CSV stays; a dot in a folder name
  // is no extension; and a different extension is added to, not replaced, so out.txt becomes
  // out.txt.csv.
  for (const row& r : rows) {
    CKeloFileDialogEx dlg(0, u"csv", nullptr, nullptr, CKeloFileDialogEx::ensure_extension);
    chooser.steps.push_back({{r.typed}});
    ASSERT_EQ(dlg.DoModal(), kwin::IDOK);
    EXPECT_EQ(str(dlg.GetPathName()), r.returned);
  }
  // Without the bit or without an extension the name stays as typed.
  CKeloFileDialogEx none(0, u"", nullptr, nullptr, CKeloFileDialogEx::ensure_extension);
  chooser.steps.push_back({{u"/data/out"}});
  none.DoModal();
  EXPECT_EQ(str(none.GetPathName()), u"/data/out");
  // With no extension to add, the typed name is the final one, so the system's own overwrite
  // prompt stays switched on.
  EXPECT_TRUE(chooser.requests.back().flags & kwin::OFN_OVERWRITEPROMPT);
}

TEST_F(FileDialogs, ExtendedDialogAsksBeforeOverwritingTheNameWithItsExtension) {
  // Only out.csv exists. The user types out, a name the system prompt would find free, so the
  // dialog has to ask about the name with its extension added.
  tree.file("out.csv");
  const std::u16string dir = u(tree.root());
  scripted_boxes boxes(Kelo::IDNO);
  CKeloFileDialogEx dlg(0, u"csv", nullptr, nullptr, CKeloFileDialogEx::ensure_extension);
  // One step with two offers: the first is refused because the box is answered No, the dialog
  // stays open, and the second is taken.
  chooser.steps.push_back({{dir + u"/out", dir + u"/new"}});
  ASSERT_EQ(dlg.DoModal(), kwin::IDOK);
  EXPECT_FALSE(chooser.requests[0].flags & kwin::OFN_OVERWRITEPROMPT) << "the system prompt is switched off";
  // The dialog added ask_overwrite by itself; the caller passed only ensure_extension.
  EXPECT_EQ(dlg.ExtendedFlags(), CKeloFileDialogEx::ensure_extension | CKeloFileDialogEx::ask_overwrite);
  EXPECT_EQ(chooser.refused_offers, (std::vector<std::u16string>{dir + u"/out"}));
  EXPECT_EQ(str(dlg.GetPathName()), dir + u"/new.csv");
  // Just one question was asked, because new.csv does not exist yet.
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].style, 52u);
  EXPECT_EQ(boxes.shown[0].text,
            str(keloview_resources().formatString(keloview_text::overwritePrompt, (dir + u"/out.csv").c_str())));

  // Yes keeps the name; a dialog that keeps the system prompt asks nothing itself.
  scripted_boxes yes(Kelo::IDYES);
  CKeloFileDialogEx again(0, u"csv", nullptr, nullptr, CKeloFileDialogEx::ensure_extension);
  chooser.steps.push_back({{dir + u"/out"}});
  EXPECT_EQ(again.DoModal(), kwin::IDOK);
  CKeloFileDialogEx system(0, u"csv", nullptr, nullptr, 0);
  chooser.steps.push_back({{dir + u"/out.csv"}});
  EXPECT_EQ(system.DoModal(), kwin::IDOK);
  EXPECT_TRUE(chooser.requests.back().flags & kwin::OFN_OVERWRITEPROMPT);
  // The one box came from the dialog called again; the one that keeps the system prompt showed
  // none.
  EXPECT_EQ(yes.shown.size(), 1u);
}

TEST_F(FileDialogs, SeveralFilesAndTheFolderOfTheChoice) {
  CKeloFileDialog dlg(1, nullptr, nullptr, nullptr, CKeloFileDialog::default_open_flags | kwin::OFN_ALLOWMULTISELECT);
  chooser.steps.push_back({{u"/d/a.txt", u"/d/b.txt"}});
  // The folder goes in as the starting place and, after OK, comes back as the folder of the chosen
  // files.
  pathname folder(u(tree.root()).c_str());
  ASSERT_EQ(dlg.DoModal(folder), kwin::IDOK);
  EXPECT_EQ(chooser.requests[0].initial_dir, u(tree.root()));
  EXPECT_EQ(std::u16string(folder.c_str()), u"/d");
  std::vector<pathname> files;
  // GetFiles hands out all chosen paths, in the order in which they were offered.
  ASSERT_TRUE(dlg.GetFiles(files));
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(std::u16string(files[1].c_str()), u"/d/b.txt");
  // A folder that does not exist is not offered; a cancel leaves the folder.
  CKeloFileDialog other(1);
  pathname missing(u"/no/such/folder");
  // No step is queued here, so the run is cancelled, and the argument must keep its value although
  // the folder does not exist.
  EXPECT_EQ(other.DoModal(missing), kwin::IDCANCEL);
  EXPECT_TRUE(chooser.requests[1].initial_dir.empty());
  EXPECT_EQ(std::u16string(missing.c_str()), u"/no/such/folder");
  // The button callback hears custom buttons.
  unsigned pressed = 0;
  other.m_buttonCallback = [&](unsigned id) { pressed = id; };
  // The step picks no encoding (-1) and presses the custom button with id 7.
  chooser.steps.push_back({{}, -1, 7});
  other.DoModal();
  EXPECT_EQ(pressed, 7u);
}

TEST_F(FileDialogs, FolderPickerMakesANewFolderThroughItsButton) {
  scripted_boxes boxes;
  CKeloFolderPickerDialog dlg(u(tree.root()).c_str(), kwin::DWORD(-1), nullptr, nullptr, true);
  // The step presses button 1 with root as the current folder and made/deeper as the typed name.
  // The text between them, empty here, can carry a full path instead, as the later steps with kept
  // and plain do.
  chooser.steps.push_back({{}, -1, 1, u"", u(tree.root()), u"made/deeper"});
  // The step offers no folder of its own; the OK comes from the new folder, which becomes the
  // result and closes the picker.
  ASSERT_EQ(dlg.DoModal(), kwin::IDOK);
  const kwin::chooser_request& r = chooser.requests[0];
  EXPECT_EQ(r.what, kwin::chooser_request::kind::folder);
  EXPECT_EQ(r.flags, 0x800008u);
  EXPECT_EQ(r.button_id, 1u);
  EXPECT_EQ(r.button_text, kv_test::text_of(keloview_text::newFolder));
  // Both levels were missing before, so the button creates the parent folder as well.
  EXPECT_TRUE(pathname(from_utf8(tree.at("made/deeper"))).is_directory());
  EXPECT_EQ(str(dlg.GetPathName()), u(tree.root()) + u"\\made/deeper");

  // No name typed: a message and the picker stays.
  CKeloFolderPickerDialog unnamed(nullptr, kwin::DWORD(-1), nullptr, nullptr, true);
  chooser.steps.push_back({{}, -1, 1, u"", u(tree.root()), u""});
  // With no folder made and none offered, the run ends as a cancel.
  EXPECT_EQ(unnamed.DoModal(), kwin::IDCANCEL);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, kv_test::text_of(keloview_text::noNewFolderName));
  EXPECT_EQ(boxes.shown[0].style, 48u);

  // A refused new folder stays on disk; the picker stays open.
  refuse_all check;
  CKeloFolderPickerDialog checked(nullptr, kwin::DWORD(-1), nullptr, &check, true);
  // The button first makes kept, which the check refuses, and then the step offers root, which it
  // refuses too. Nothing acceptable is left, so the run is cancelled.
  chooser.steps.push_back({{u(tree.root())}, -1, 1, u(tree.at("kept")), u"", u""});
  EXPECT_EQ(checked.DoModal(), kwin::IDCANCEL);
  EXPECT_TRUE(pathname(from_utf8(tree.at("kept"))).is_directory());
  EXPECT_EQ(check.asked, 2) << "the new folder, then the offered one";
  // A folder that the check refused is not reported as created, even though it exists on disk.
  EXPECT_TRUE(checked.CreatedFolder().IsEmpty());

  // Something that is not a folder where the new one should go.
  tree.file("plain");
  CKeloFolderPickerDialog blocked(nullptr, kwin::DWORD(-1), nullptr, nullptr, true);
  chooser.steps.push_back({{}, -1, 1, u(tree.at("plain")), u"", u""});
  blocked.DoModal();
  EXPECT_EQ(boxes.shown.back().text,
            str(keloview_resources().formatString(keloview_text::folderIsNotADirectory, u(tree.at("plain")).c_str())));
}

TEST_F(FileDialogs, SpecificFolderIsSettledOrRefused) {
  {
    scripted_boxes boxes;
    pathname folder(u(tree.root()).c_str());
    // A folder that exists already is accepted without any question.
    EXPECT_TRUE(KeloSelectSpecificFolder(folder, u"the results", nullptr, nullptr));
    EXPECT_TRUE(boxes.shown.empty());
  }
  {
    tree.file("afile");
    // Cancelling the message ends the search, so the function answers false without opening the
    // chooser.
    scripted_boxes boxes(Kelo::IDCANCEL);
    pathname folder(from_utf8(tree.at("afile")));
    EXPECT_FALSE(KeloSelectSpecificFolder(folder, u"the results", nullptr, nullptr));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].style, 49u);
    EXPECT_EQ(boxes.shown[0].text, str(keloview_resources().formatString(keloview_text::folderIsNotADirectory,
                                                                         u(tree.at("afile")).c_str())));
  }
  {
    // Yes to the question creates the missing folder together with its parent, and the path stays
    // as given.
    scripted_boxes boxes(Kelo::IDYES);
    pathname folder(from_utf8(tree.at("new/place")));
    EXPECT_TRUE(KeloSelectSpecificFolder(folder, u"the results", nullptr, nullptr));
    EXPECT_TRUE(folder.is_directory());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].style, 35u);
  }
  {
    // Empty: OK browses; the chooser's folder is taken.
    scripted_boxes boxes(Kelo::IDOK);
    // The queued step stands for the browsing that follows the OK.
    chooser.steps.push_back({{u(tree.root())}});
    pathname folder;
    EXPECT_TRUE(KeloSelectSpecificFolder(folder, u"the cache", nullptr, nullptr));
    EXPECT_EQ(std::u16string(folder.c_str()), u(tree.root()));
    EXPECT_EQ(chooser.requests.back().title,
              str(keloview_resources().formatString(keloview_text::selectSpecificFolder, u"the cache")));
    EXPECT_EQ(boxes.shown[0].text, str(keloview_resources().formatString(keloview_text::folderNotSpecified, u"the cache")));
  }
}

TEST_F(FileDialogs, OverwriteCheckOfAFolder) {
  // Without a file name there is nothing that could be overwritten, so the check only asks that
  // the path is not empty.
  CKeloCheckOverwriteFolder any(CKeloString{});
  pathname empty, some(u"/somewhere");
  EXPECT_FALSE(any.ok(empty));
  EXPECT_TRUE(any.ok(some));
  tree.file("dir/result.csv");
  CKeloCheckOverwriteFolder named(CKeloString(u"result.csv"));
  pathname dir(from_utf8(tree.at("dir")));
  // The root holds dir but no result.csv directly, so this folder passes without a question.
  pathname fresh(u(tree.root()).c_str());
  scripted_boxes no(Kelo::IDNO);
  EXPECT_TRUE(named.ok(fresh)) << "no file there yet";
  EXPECT_FALSE(named.ok(dir)) << "an existing file only when the user agrees";
  // The single box belongs to dir, where the file exists; the No answer is what made the check
  // refuse.
  EXPECT_EQ(no.shown.size(), 1u);
}

// Only the part after the last separator decides, and both slash and backslash count as
// separators.
TEST(FileChooserDefaultExtension, AddedOnlyToANameWithoutOne) {
  struct row {
    std::u16string path, ext, saved;
  } rows[] = {
      {u"/data/lu", u"legend", u"/data/lu.legend"},
      {u"/data/lu", u".legend", u"/data/lu.legend"},     // given with its dot
      {u"/data/lu.xml", u"legend", u"/data/lu.xml"},     // an extension of its own stays
      {u"/old.data/lu", u"legend", u"/old.data/lu.legend"},  // a dot in a folder's name
      {u"C:\\old.data\\lu", u"csv", u"C:\\old.data\\lu.csv"},
      {u"/data/lu", u"", u"/data/lu"},                   // no default extension
      {u"/data/", u"legend", u"/data/"},                 // no name at all
  };
  for (const row& r : rows) EXPECT_EQ(kwin::with_default_extension(r.path, r.ext), r.saved) << std::string(r.path.begin(), r.path.end());
}

// A name offered for saving chooses the filter of its own type.
TEST(FileChooserFilterIndex, TheFirstEntryNamingTheExtension) {
  // Entries are pairs of a description and its patterns, and the index counts the pairs from 0:
  // kmz is 0 and kml is 1. An entry may list several patterns split by semicolons, letter case
  // does not matter, and -1 means that no entry fits.
  const std::u16string kmz = u"KMZ files (*.kmz)|*.kmz|KML files (*.kml)|*.kml|All files (*.*)|*.*||";
  struct row {
    std::u16string filter, name;
    int index;
  } rows[] = {
      {kmz, u"/data/\u99c5.kml", 1},
      {kmz, u"/data/a.KMZ", 0},
      {kmz, u"/data/a.txt", -1},          // "*.*" names no type
      {kmz, u"/data.v2/a", -1},           // no extension
      {kmz, u"a.", -1},
      {u"Text|*.csv;*.txt|Any|*.*||", u"a.txt", 0},
      {u"Shapes|*.shp||", u"a.kml", -1},
  };
  for (const row& r : rows)
    EXPECT_EQ(kwin::filter_index_for(r.filter, r.name), r.index) << std::string(r.name.begin(), r.name.end());
}

TEST_F(FileDialogs, ChoosersWithoutATitleSayWhatTheyDo) {
  CKeloFileDialog save(0, u"legend", nullptr, nullptr), open(1, u"legend", nullptr, nullptr);
  // An empty step cancels the dialog, but the request with its title is recorded all the same.
  chooser.steps.push_back({});
  chooser.steps.push_back({});
  save.DoModal();
  open.DoModal();
  ASSERT_EQ(chooser.requests.size(), 2u);
  EXPECT_EQ(chooser.requests[0].title, kv_test::text_of(keloview_text::fileSaveTitle));
  EXPECT_EQ(chooser.requests[1].title, kv_test::text_of(keloview_text::fileOpenTitle));
  // Without this check, a text that failed to load would compare equal to an empty title and go
  // unnoticed.
  EXPECT_FALSE(chooser.requests[0].title.empty());
  // A caller's own title stays.
  CKeloFileDialog titled(0, u"csv", nullptr, nullptr);
  // The default title fills in only when this member is empty.
  titled.m_title = u"Export";
  chooser.steps.push_back({});
  titled.DoModal();
  EXPECT_EQ(chooser.requests[2].title, u"Export");
}

}  // namespace file_dialogs_test
