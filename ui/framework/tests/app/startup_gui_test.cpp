// The application's start-up over scratch install trees: the dataset folder
// (configured, chosen in the dialog, refused, cancelled, batch mode,
// "DataPath.ini"), the database rules, the dataset-handler libraries, the
// settings texts, category labels and acknowledgements, and every failure
// the start-up reports with one box.
#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/foundation/tests/temp_tree.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "ui/base/app_identity.h"
#include "ui/framework/data_folder_dialog.h"
#include "ui/framework/tests/app/app_fixture.h"
#include "ui/gis/pointdata/import_lp_data_dialog.h"
#include "ui/gis/pointdata/lp_data.h"
#include "ui/tests/scripted_dialogs.h"

namespace startup_gui_test {

using namespace Kelo;
using namespace kv_app;

namespace {

// A step for the dataset-folder dialog: types each folder in turn and
// presses OK (the dialog stays open when a folder is refused); cancels
// after the last when `cancel`.
kv_test::scripted_dialogs::step folder_dialog(std::vector<std::string> folders, bool cancel = false,
                                              int* shown = nullptr) {
  // The folders are copied into the step because it runs after this function has returned. `shown`
  // stays a plain pointer, so the counter it names must outlive the script.
  return [folders, cancel, shown](wxDialog* window) {
    auto* dialog = dynamic_cast<CDataFolderDialog*>(kwin::object_of(kwin::handle_of(window)));
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return wxID_CANCEL;
    if (shown) ++*shown;
    // CallAfter queues the typing for the event loop, so it runs once the step has returned and
    // the dialog is handling events. The folders are copied again because the step's own copy need
    // not last until then.
    window->CallAfter([dialog, folders, cancel] {
      EXPECT_EQ(dialog->GetDlgItemText(CDataFolderDialog::IDC_BROWSE), u"...");
      // A refused folder leaves the dialog modal, and the loop types the next one. An accepted
      // folder ends the modal state, and the return skips the remaining folders and the cancel.
      // With {"empty", "data"} the first OK keeps the dialog open and the second closes it.
      for (const std::string& folder : folders) {
        dialog->SetDlgItemText(CDataFolderDialog::IDC_FOLDER, from_utf8(folder).GetString());
        dialog->OnOK();
        if (!dialog->IsModal()) return;
      }
      // Reached only when no typed folder was accepted, or when none was given.
      if (cancel) dialog->OnCancel();
    });
    // No result is decided here, since the queued call ends the dialog through OnOK or OnCancel.
    return wxID_NONE;
  };
}

// InitWorld runs only after InitInstance has succeeded, so false means that either of the two
// failed.
bool start(app_scope& app) { return app->InitInstance() != 0 && app->InitWorld(); }

std::string path8(const pathname& p) { return to_utf8(p.string()); }

}  // namespace

TEST(AppStartup, DatasetFolderFromTheConfigurationOrTheDialog) {
  // Each row makes one whole start over a fresh tree, so nothing stored by one row reaches the
  // next.
  struct row {
    const char* what;
    bool configured;     // settings/dataset names the sample
    bool batch;
    std::vector<std::string> typed;  // folders typed in the dialog (relative to the tree)
    bool cancel;
    bool result;
    int refused_boxes;   // text 14
    bool batch_box;      // text 360
  } rows[] = {
      {"configured", true, false, {}, false, true, 0, false},
      {"chosen in the dialog", false, false, {"data"}, false, true, 0, false},
      {"a folder without dataset.ini first", false, false, {"empty", "data"}, false, true, 1, false},
      {"cancelled", false, false, {}, true, false, 0, false},
      {"refused, then cancelled", false, false, {"empty"}, true, false, 1, false},
      {"batch mode without a dataset", false, true, {}, false, false, 0, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    install_tree tree;
    if (r.configured) tree.config("<dataset>" + tree.dataset() + "</dataset>");
    // The folder exists but holds no dataset.ini, so it is refused for its content and not because
    // it is absent.
    tree.t.dir("empty");
    kv_test::scripted_dialogs dialogs;
    int shown = 0;
    std::vector<std::string> typed;
    for (const std::string& f : r.typed) typed.push_back(tree.t.at(f));
    // A step is scripted only where the dialog is expected. In the configured and batch rows
    // `shown` therefore stays 0.
    if (!r.configured && !r.batch) dialogs.steps.push_back(folder_dialog(typed, r.cancel, &shown));
    app_scope app(tree);
    // Batch mode has to be set before the start, which decides between the dialog and the box by
    // it.
    app->batch(r.batch);
    EXPECT_EQ(start(app), r.result);
    // The list holds one copy of the refusal text for each refused folder, and none when the count
    // is 0. Comparing the whole list also catches boxes that no row foresees: cancelling after one
    // refusal must still leave exactly one.
    std::vector<std::u16string> expected(static_cast<std::size_t>(r.refused_boxes),
                                         ui_text(keloview_text::noDatasetDescription));
    if (r.batch_box) expected.push_back(ui_text(keloview_text::noDatasetInBatch));
    EXPECT_EQ(dialogs.box_texts(), expected);
    // One dialog serves all the typed folders. The row that types "empty" and then "data" still
    // counts 1, because a refusal does not open a second dialog.
    EXPECT_EQ(shown, r.configured || r.batch ? 0 : 1);
    if (r.result) {
      // A typed folder ends up as the path of the dataset.ini inside it, the same path the
      // configured row gives.
      EXPECT_EQ(path8(app->DatasetPath()), tree.dataset());
      // These two are asserted because the lines below dereference them.
      ASSERT_TRUE(app->DatasetMgr());
      ASSERT_TRUE(app->LayerMgr());
      // The result is a position, so 0 means that the layer was found in first place.
      EXPECT_EQ(app->LayerMgr()->find(u"rivers"), 0);
      // The addresses are compared, to show that the global accessors give the application's own
      // objects and not copies.
      EXPECT_EQ(&World(), &app->World());
      EXPECT_EQ(&dataset_mgr(), &app->DatasetMgr());
    }
    // A folder chosen in the dialog is kept in the user configuration.
    const bool chosen = !r.configured && r.result;
    // The empty default comes back when nothing was stored. The configured, cancelled and batch
    // rows expect this: a dataset named by the installation's settings is not copied into the user
    // configuration.
    pathname stored = app->UserConfig().getPathName(u"settings", u"dataset", pathname());
    EXPECT_EQ(path8(stored.backsl_to_slash()), chosen ? tree.dataset() : std::string());
    app->ExitInstance();
    if (chosen) {
      // The lookup above asked the configuration in memory. This one reads the file after
      // ExitInstance, by which time the choice must have reached the disk.
      EXPECT_NE(tree.t.read("user/data/Tarvel/Tarvel.xml").find("dataset.ini"), std::string::npos);
    }
  }
}

namespace {

// Creating a table makes SQLite write its header and first pages. A database that is only opened
// and closed would leave an empty file or none. It is closed again before the application opens
// it.
void make_database(const std::string& path) {
  SQLiteDatabase db;
  db.Open(from_utf8(path).GetString());
  db.Execute(u"CREATE TABLE gauges (id INTEGER)");
  db.Close();
}

}  // namespace

TEST(AppStartup, DataPathIniAndDatabaseRules) {
  // Each row combines a configured database path with the files that really exist, and gives the
  // path and the open state that must result.
  struct row {
    const char* what;
    std::string configured;  // "Settings"/"databasePath", relative to the tree ("" none)
    bool kelo_db;            // data/Kelo.db exists
    bool not_sqlite;         // the configured file is not a database
    std::string expect;      // the database path in the end, relative ("" none)
    bool open;
  } rows[] = {
      {"Kelo.db in the dataset folder", "", true, false, "data/Kelo.db", true},
      {"no database at all", "", false, false, "", false},
      {"a configured database wins", "other.db", true, false, "other.db", true},
      {"a configured file that is missing", "missing.db", true, false, "data/Kelo.db", true},
      {"a file that is not a database", "notes.db", false, true, "notes.db", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    install_tree tree;
    // The configured dataset path leads nowhere; "DataPath.ini" wins.
    const std::string db = r.configured.empty() ? "" : "<Settings><databasePath>" + tree.t.at(r.configured) +
                                                           "</databasePath></Settings>";
    tree.config("<dataset>/nowhere/dataset.ini</dataset>", db);
    tree.t.file("conf/DataPath.ini", "[settings]\r\ndataset=" + tree.dataset() + "\r\n");
    // This file lies beside dataset.ini, so it is found through the dataset folder without any
    // setting.
    if (r.kelo_db) make_database(tree.t.at("data/Kelo.db"));
    // Only "other.db" is created. "missing.db" is configured but never written, which makes that
    // row fall back to data/Kelo.db.
    if (r.configured == "other.db") make_database(tree.t.at("other.db"));
    // The content has to be wrong and not just empty, since SQLite takes a file of length zero as
    // a new database. Two hundred letters are longer than its 100-byte header and lack the
    // signature it begins with.
    if (r.not_sqlite) tree.t.file(r.configured, std::string(200, 'x'));
    kv_test::scripted_dialogs dialogs;
    app_scope app(tree);
    EXPECT_TRUE(start(app));  // no dialog: the profile file named the dataset
    EXPECT_EQ(path8(app->DatasetPath()), tree.dataset());
    // The path is kept even when opening fails: the "notes.db" row expects the configured path
    // here and no open database on the next line.
    EXPECT_EQ(path8(app->DatabasePath()), r.expect.empty() ? "" : tree.t.at(r.expect));
    EXPECT_EQ(bool(app->database()), r.open);
    // The count is asserted because the checks below index the first box.
    ASSERT_EQ(dialogs.boxes.size(), r.not_sqlite ? 1u : 0u);
    if (r.not_sqlite) {
      EXPECT_EQ(utf8(dialogs.boxes[0].text), "file is not a database");
      // A database that cannot be opened is only a warning, and start() returned true in this row
      // too. The failures that stop the start use the error icon.
      EXPECT_TRUE(dialogs.boxes[0].style & wxICON_WARNING);
    }
    app->ExitInstance();
    // ExitInstance must let go of the database, whether or not one was open.
    EXPECT_FALSE(app->database());
  }
}

// An installation's profile file names the data relative to the program, so
// the layout runs wherever it is copied.
TEST(AppStartup, RelativeDataPathIsTheProgramFolders) {
  install_tree tree;
  // This path cannot be loaded, so a successful start proves that the profile file was used.
  tree.config("<dataset>/nowhere/dataset.ini</dataset>");
  // The path counts from the program's folder "bin", not from "conf", where the profile file lies.
  tree.t.file("conf/DataPath.ini", "[settings]\r\ndataset=../data/dataset.ini\r\n");
  kv_test::scripted_dialogs dialogs;
  app_scope app(tree);
  EXPECT_TRUE(start(app));  // no dialog: the dataset was found
  // The relative part is appended as it stands, so "bin/.." remains in the path and is not folded
  // away.
  EXPECT_EQ(path8(app->DatasetPath()), tree.t.at("bin/../data/dataset.ini"));
  EXPECT_TRUE(dialogs.boxes.empty());
  ASSERT_TRUE(app->LayerMgr());
  EXPECT_EQ(app->LayerMgr()->find(u"rivers"), 0) << "the sample's layer loaded";
}

TEST(AppStartup, DatasetHandlersByPlainNameThenWithSuffix) {
  install_tree tree;
  // The spaces around "riverhandler" belong to the test: the name must be trimmed before a file is
  // looked for.
  tree.config("<dataset>" + tree.dataset() + "</dataset>",
              "<datasetHandlers><datasetHandler> riverhandler </datasetHandler>"
              "<datasetHandler>gaugehandler</datasetHandler><datasetHandler>missing</datasetHandler>"
              "</datasetHandlers>");
  // The same library is copied under two names, one without a suffix and one with ".dplg". Both
  // handlers are listed by the bare name, so the second is found only by trying the suffix.
  std::filesystem::copy_file(KELO_HANDLER_LIBRARY, tree.t.at("bin/riverhandler"));
  std::filesystem::copy_file(KELO_HANDLER_LIBRARY, tree.t.at("bin/gaugehandler.dplg"));
  // Declared before the application, which is given a pointer to it, so that it is destroyed after
  // the application.
  recording_notify notes;
  kv_test::scripted_dialogs dialogs;
  app_scope app(tree);
  ASSERT_NE(app->InitInstance(), 0);
  EXPECT_FALSE(app->notify(u"before", nullptr, false));  // no handler yet
  // Set between the two start-up calls, because the handler libraries are loaded in InitWorld and
  // their messages would otherwise go unrecorded.
  app->SetNotifyHandler(&notes);
  ASSERT_TRUE(app->InitWorld());
  EXPECT_TRUE(dialogs.boxes.empty());
  // More messages may follow, so only the first four are fixed, in their order.
  ASSERT_GE(notes.lines.size(), 4u);
  EXPECT_EQ(notes.lines[0], "loading plugins...|");
  EXPECT_EQ(notes.lines[1], "loading datasets...|");
  // The "-" stands for a null first text, as the call with two nulls further down shows by giving
  // "-|-|redraw".
  EXPECT_EQ(notes.lines[2], "-|riverhandler");
  EXPECT_EQ(notes.lines[3], "-|gaugehandler");
  // A handler that cannot be found is passed over: no box was shown above, and no message names
  // it.
  for (const std::string& line : notes.lines) EXPECT_EQ(line.find("missing"), std::string::npos) << line;
  EXPECT_TRUE(app->notify(nullptr, nullptr, true));
  EXPECT_EQ(notes.lines.back(), "-|-|redraw");
  app->ExitInstance();
}

TEST(AppStartup, CaptionVersionAndWindowSettings) {
  // A blank caption counts as none, and an unknown placeholder such as ${build} is removed, which
  // leaves the "()" of the last row. Without a maximized setting the show command is 3; the false
  // in the second row makes it 5.
  struct row {
    std::string settings;
    std::u16string caption, version;
    int show;
  } rows[] = {
      {"", u"Tarvel", u"Tarvel Version 3.4.11", 3},
      {"<caption>  </caption><maximized>false</maximized>", u"Tarvel", u"Tarvel Version 3.4.11", 5},
      {"<caption> River Desk </caption><version>River Desk ${VERSION} (${build})</version>", u"River Desk",
       u"River Desk 3.4.11 ()", 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.settings);
    install_tree tree;
    tree.config(r.settings);
    app_scope app(tree);
    // InitWorld is not called, because these settings are ready after InitInstance and need no
    // dataset.
    ASSERT_NE(app->InitInstance(), 0);
    EXPECT_EQ(app->AppName(), r.caption);
    // InitInstance also passes the caption to the process-wide name, which therefore outlives this
    // application object.
    EXPECT_EQ(KeloAppName(), r.caption);
    EXPECT_EQ(app->VersionString(), r.version);
    EXPECT_EQ(app->ShowCommand(), r.show);
    // The profile name does not follow the caption. It stays "Tarvel" in the "River Desk" row too.
    EXPECT_EQ(app->ProfileName(), u"Tarvel");
    EXPECT_EQ(path8(app->DataPathFile()), tree.t.at("conf/DataPath.ini"));
    // The profile calls reach the user configuration.
    EXPECT_TRUE(app->WriteProfileInt(u"view", u"width", 640));
    EXPECT_EQ(app->GetProfileIntW(u"view", u"width", 0), 640);
    // A section with a backslash is refused, so the call returns false and stores nothing.
    EXPECT_FALSE(app->WriteProfileStringW(u"Workspace\\Bars", u"state", u"x"));
    // Loading comes before storing, while the new user configuration holds no placement yet.
    EXPECT_FALSE(app->LoadWindowPlacement());
    EXPECT_TRUE(app->StoreWindowPlacement());
    // The printer mode is set once unless set again.
    EXPECT_TRUE(app->InitPrinterMode(9, 2));
    EXPECT_TRUE(app->InitPrinterMode(8, 1));
    // These are the values of the first call, 9 and 2, read back as A4 and landscape. The second
    // call, with 8 and 1, also returns true but changes nothing.
    EXPECT_EQ(app->PrinterData().GetPaperId(), wxPAPER_A4);
    EXPECT_EQ(app->PrinterData().GetOrientation(), wxLANDSCAPE);
    app->ExitInstance();
  }
  // Puts the process-wide name back after the "River Desk" row, so that later tests find the usual
  // one.
  SetKeloAppName(u"Tarvel");
}

TEST(AppStartup, InstallsThePointDataImportDialog) {
  // The dialog lives above the framework; the start still puts it in place:
  // an import asks with the point-data import dialog, naming the file.
  const LPData::import_dialog before = LPData::set_import_dialog(nullptr);
  install_tree tree;
  app_scope app(tree);
  ASSERT_NE(app->InitInstance(), 0);
  // Putting the earlier dialog back returns the one in place. As the slot was emptied before the
  // start, that can only be what InitInstance installed. Doing it here restores the shared slot
  // even if a check below fails.
  const LPData::import_dialog installed = LPData::set_import_dialog(before);
  ASSERT_TRUE(static_cast<bool>(installed));
  kv_test::scripted_dialogs script;
  std::u16string named;
  script.steps.push_back([&named](wxDialog* window) {
    auto* dialog = dynamic_cast<CKeloImportLPDataDialog*>(kwin::object_of(kwin::handle_of(window)));
    EXPECT_NE(dialog, nullptr) << "not the point-data import dialog: " << window->GetTitle().utf8_string();
    if (!dialog) return wxID_CANCEL;
    // `named` may be captured by reference, because the import call below does not return until
    // this has cancelled the dialog.
    window->CallAfter([dialog, &named] {
      named = dialog->GetDlgItemText(CKeloImportLPDataDialog::IDC_STC_FILENAME);
      dialog->OnCancel();
    });
    return wxID_NONE;
  });
  LPData::import_request request;
  request.path = tree.t.path("points.txt");
  request.column_count = 3;
  // The cancel pressed in the script has to come back to the importer as the dialog's result.
  EXPECT_EQ(installed(request), kwin::IDCANCEL);
  EXPECT_EQ(to_utf8(named), path8(request.path));
  app->ExitInstance();
}

TEST(AppStartup, CategoryLabelsAndAcknowledgements) {
  install_tree tree;
  tree.config("<dataset>" + tree.dataset() + "</dataset>");
  // The entries cover the label rules. " rivers " and its label are trimmed, an entry with an
  // empty category is ignored, and the later blank label for "rivers" does not replace "River
  // lines".
  tree.t.file("conf/global.res.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><configuration>"
              "<datasetNames><datasetName category=\" rivers \"> River lines </datasetName>"
              "<datasetName category=\"\">nameless</datasetName><datasetName category=\"rivers\">  </datasetName>"
              "<datasetName category=\"lakes\">Lakes</datasetName></datasetNames>"
              "<acknowledgements><acknowledgement category=\"rivers\">(c) Survey</acknowledgement>"
              "</acknowledgements></configuration>");
  app_scope app(tree);
  ASSERT_TRUE(start(app));
  const dataset_manager_ptr& mgr = app->DatasetMgr();
  // Both datasets have the category "rivers". The label must reach both of them, the
  // acknowledgement only the first.
  for (int id : {2, 3}) {
    const dataset_ptr d = mgr->get_dataset(id);
    const int rivers = d->find_category(u"rivers");
    ASSERT_GE(rivers, 0) << id;
    EXPECT_EQ(std::u16string(d->category_label(rivers)), u"River lines") << id;
    // The result may be null, and building a string from a null pointer is undefined, hence the
    // test on the line below.
    const char16_t* ack = d->acknowledgement(rivers);
    // Set on the first dataset that has the category only.
    EXPECT_EQ(std::u16string(ack ? ack : u""), id == 2 ? u"(c) Survey" : u"") << id;
  }
  app->ExitInstance();
}

TEST(AppStartup, EachFailureShowsOneBox) {
  // `instance` tells which half of the start meets the damage: false for a file read in
  // InitInstance, true for one that is first needed in InitWorld.
  struct row {
    const char* what;
    std::string file, content;  // a file of the tree replaced by content
    bool instance;              // InitInstance succeeds
    std::string names;          // the box names this (a file or a text)
  } rows[] = {
      {"configuration not well-formed", "conf/Tarvel.xml", "<configuration><settings></configuration>", false,
       "Tarvel.xml"},
      {"user configuration not well-formed", "user/data/Tarvel/Tarvel.xml", "<configuration>\n<a>", false,
       "user/data/Tarvel/Tarvel.xml"},
      {"library texts not well-formed", "lang/ENG/keloview.res.xml", "<resources><strings>", false,
       "keloview.res.xml"},
      {"menu document not well-formed", "conf/Tarvel-menu.xml", "<configuration>\n<menus>\n</configuration>", true,
       "Tarvel-menu.xml"},
      {"global resources not well-formed", "conf/global.res.xml", "<configuration", true, "global.res.xml"},
      {"dataset description does not load", "data/dataset.ini", "[dataset]\r\nmissing/dataset.ini\r\n", true,
       "text 3"},
      {"layer definitions do not load", "data/dataset.ini",
       "[metadata]\r\ndataType=vector\r\ncategory=rivers\r\nlevel=12\r\nlocation=v\r\n", true, "text 15"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    install_tree tree;
    tree.config("<dataset>" + tree.dataset() + "</dataset>");
    // The damaged file is written last, so that it replaces whatever the tree and the settings put
    // there.
    tree.t.file(r.file, r.content);
    kv_test::scripted_dialogs dialogs;
    app_scope app(tree);
    const bool instance = app->InitInstance() != 0;
    EXPECT_EQ(instance, r.instance);
    if (instance) {
      EXPECT_FALSE(app->InitWorld());
    }
    // Exactly one box is allowed, so a failure must not be reported again by a caller further up.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].style & wxICON_ERROR);
    const std::string shown = utf8(dialogs.boxes[0].text);
    // "text 3" and "text 15" are markers for a comparison with a whole message. The other rows
    // give a part of the file's path, which the box must contain.
    if (r.names == "text 3") {
      EXPECT_EQ(dialogs.boxes[0].text,
                s16(keloview_resources().formatString(keloview_text::datasetLoadFailed,
                                                      from_utf8(tree.dataset()).GetString())));
    } else if (r.names == "text 15") {
      EXPECT_EQ(dialogs.boxes[0].text, ui_text(keloview_text::layerLoadFailed));
    } else {
      EXPECT_NE(shown.find(r.names), std::string::npos) << shown;
      // A parse error has to come with its line. Any digit satisfies the check, so the exact line
      // is not fixed.
      EXPECT_NE(shown.find_first_of("0123456789"), std::string::npos) << "no line: " << shown;
    }
    // Only a start that got through InitInstance is ended. The file is compared after this, so a
    // rewrite on exit would show as well.
    if (instance) app->ExitInstance();
    // A user configuration that did not load is left as it was.
    EXPECT_EQ(tree.t.read(r.file), r.content);
  }
}

}  // namespace startup_gui_test
