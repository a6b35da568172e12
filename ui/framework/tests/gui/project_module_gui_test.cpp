// The project module with a product module of the test: new, save (through
// save as while never saved), save as into a project folder or through the
// file dialog, open, the recent list with its menu, failures and cancels of
// recent entries, dropped files, the save question, import, the proposed
// names and the commands refused while a map operation runs.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Runs a real project module on a real frame, with a small product of the test behind it. Switches
// in one global object decide whether the product's projects refuse changes, fail to save or break
// off a load, and dialogs, message boxes and the file chooser are answered by scripts. The fixture
// brings up frame, UI manager, configuration and module in that order and takes them down in
// reverse. A scratch tree holds the configuration with its recent list and the project files, so a
// test can compare what the module shows with what is on disk.
#define KELO_TEST_DATA_DIR KELO_GUI_TEST_DATA "/../../data"
#include "kernel/foundation/tests/scoped_env.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "platform/ui/cmd_ui.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/file_chooser.h"
#include "platform/ui/window_class.h"
#include "ui/base/cancel_exception.h"
#include "ui/base/keloview_resources.h"
#include "ui/base/menu_ids.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/import_project_dialog.h"
#include "ui/framework/item_mgr.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/module_images.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/project_module.h"
#include "ui/framework/save_project_dialog.h"
#include "ui/framework/ui_manager_module.h"
#include "ui/property/property_ctrl.h"
#include "ui/property/property_map.h"
#include "ui/tests/scripted_dialogs.h"

namespace project_module_gui_test {

using namespace Kelo;
using kelo_test::temp_tree;
using kv_test::text_of;

// Converts to UTF-8 so values can be compared with scratch paths and literals, and a failed
// comparison prints readable text.
std::string u8(const CKeloString& s) { return to_utf8(s); }
std::string u8(const std::u16string& s) { return to_utf8(CKeloString(s.c_str())); }

// The smallest project item. Its behaviour is chosen by its name: "no menu" has no context menu
// and "opens" answers a double click itself, so tests need no further classes.
class test_leaf : public CKeloProjectItemImpl {
 public:
  using CKeloProjectItemImpl::CKeloProjectItemImpl;
  const char16_t* TagName() const override { return u"Leaf"; }
  bool AllowImport() const override { return true; }
  // The returned text is the id of a popup in the menu configuration; null means the item has no
  // menu.
  const char16_t* OnPropContextMenu() const override { return Name() == u"no menu" ? nullptr : u"leafMenu"; }
  // Disables the second item of the menu before it is shown.
  void OnPropBeforePopupContextMenu(kwin::CMenu& menu) override {
    ++adjusted;
    // The entry is found by position and disabled by id. The count is checked first because
    // position 1 does not exist in a menu of one entry.
    if (menu.GetMenuItemCount() > 1) menu.GetWxMenu()->Enable(menu.GetMenuItemID(1), false);
  }
  // An item that opens something of its own on a double click.
  bool OnPropDblClk() override { return Name() == u"opens"; }
  // Shared by the leaves, so a test sets it back to 0 before counting.
  static inline int adjusted = 0;
  KELO_DECLARE_PROPERTY_MAP()
};

// Rebuilds leaves when a project file is read. A tag other than the one test_leaf reports gives
// null; the name may start empty because Load then fills the item from its element.
class leaf_loader : public IKeloProjectItemLoader {
 public:
  intrusive_ptr<CKeloProjectItemImpl> Load(CKeloProjectItemImpl* parent, const dom::node& element,
                                           const CKeloString& tag) override {
    if (tag != u"Leaf") return nullptr;
    intrusive_ptr<CKeloProjectItemImpl> item(new test_leaf(parent, u""));
    item->Load(element);
    return item;
  }
};
// Each test_project hands the address of this object to its collection, so it has static lifetime
// and outlives the projects.
leaf_loader g_leaves;

// Switches of the test product.
struct product_state {
  bool mapOperation = false;  // an interactive map operation runs
  bool ownFolder = true;      // each project in a folder of its own
  bool cancelLoad = false;
  bool failSave = false;
};
// Global because projects are made inside CreateProject, where a test cannot pass anything in. The
// overrides read it when they are called, so a switch also acts on a project that is already open.
product_state g_state;

// The product's project: one collection of leaves, with the decisions under test taken from
// g_state.
class test_project : public CKeloProjectImpl {
 public:
  test_project(CKeloModule& module, const CKeloString& name, int flags)
      : CKeloProjectImpl(module, name, flags), items(this, &g_leaves) {
    Add(items);
  }
  // Closed here because items is destroyed before the base class destructor runs.
  ~test_project() override { CloseProject(); }
  const char16_t* TagName() const override { return u"TestProject"; }
  const char16_t* WorkDataFolderPrefix() const override { return u"kelomodule"; }
  bool HasProjectFolder() const override { return g_state.ownFolder; }
  bool CanDeleteItems() const override { return !g_state.mapOperation; }
  bool CanSaveProject() const override { return !g_state.mapOperation; }
  bool SaveXmlDocument(dom::document& doc, const pathname& file) override {
    // With the switch on, false is returned before the base class is called, so the failed save
    // writes nothing.
    return !g_state.failSave && CKeloProjectImpl::SaveXmlDocument(doc, file);
  }
  void OnAfterLoadXmlDocument(dom::document&, pathname&) override {
    // Thrown as a pointer to the base class, in the MFC manner. The module treats it as the user's
    // cancel and not as a broken file, which is what keeps a recent entry in the list.
    if (g_state.cancelLoad) throw static_cast<kwin::CException*>(&KeloCancelException());
  }
  // Adds through the project's own tree, so a leaf of the active project also gets a tree node.
  // The save tests rely on this marking the project as modified.
  void AddLeaf(const char16_t* name) {
    items.AddObject(ProjectTree(), intrusive_ptr<CKeloProjectItemImpl>(new test_leaf(this, name)), true, true);
  }
  CKeloProjectItemCollection items;
  KELO_DECLARE_PROPERTY_MAP()
};

// Fills in the arguments that are the same for each property, and is undefined again right after
// the two maps.
#define ROW(Class, member, name) KELO_PROPERTY_ENTRY(Class, member, name, 0, 0, 0, &keloview_resources())
KELO_BEGIN_PROPERTY_MAP(test_leaf)
ROW(test_leaf, m_name, u"name"), ROW(test_leaf, m_visible, u"visible"),
KELO_END_PROPERTY_MAP(test_leaf)
KELO_BEGIN_PROPERTY_MAP(test_project)
ROW(test_project, m_name, u"name"),
KELO_END_PROPERTY_MAP(test_project)
#undef ROW

std::uint32_t g_treeId = 4601;
// The range is inclusive: 40100 to 40103 gives 4 entries, the capacity the first test expects. The
// id minus the first id is the index in the recent list.
std::uint32_t g_firstMRU = 40100;
std::uint32_t g_lastMRU = 40103;
// Further suffixes the module accepts besides .tprj. The list ends with null.
const char16_t* const g_extra[] = {u".tprx", nullptr};
unsigned g_cmdRename = 0, g_cmdDrop = 0;
// The table stores the addresses of the id variables, not their values, so an id can be filled in
// later. The entry of nulls ends it.
KeloCommandNameDef g_commands[] = {{&g_cmdRename, u"leafRename", nullptr}, {&g_cmdDrop, u"leafDrop", nullptr},
                                   {nullptr, nullptr, nullptr}};
// The values are matched by position, so a new one has to go exactly where ProjectConf declares
// it. The ids are passed by address, like those of the commands.
const CKeloProjectModule::ProjectConf g_conf = {
    &g_treeId, &g_firstMRU, &g_lastMRU, 1, 1, 0, u".tprj", 0, 0, 0, 0, g_extra,
};

// The module under test with the few overrides a product supplies. Opening and saving both start
// in the folder given to the constructor, but are kept in separate members.
class test_module : public CKeloProjectModule {
 public:
  test_module(CKeloModuleMgr& mgr, const pathname& folder)
      : CKeloProjectModule(u"testproject", mgr, nullptr, g_conf), m_open(folder), m_save(folder) {}
  // The UI manager's own strip: 113 pictures.
  CDefaultImageData GetDefaultImageData() const override { return {keloview_module(), 102, nullptr, 0}; }
  const KeloCommandNameDef* GetCommandNameDef() const override { return g_commands; }
  project_ptr CreateProject(const CKeloString& name, int kind) override {
    ++created;
    // Kind 1 asks for the source of an import, and the project gets the matching flag; other kinds
    // give an ordinary project.
    return project_ptr(new test_project(*this, name, kind == 1 ? CKeloProjectImpl::IMPORT_SOURCE : 0));
  }
  // Returned as a changeable reference, unlike the save folder, so the module can write to it.
  pathname& GetOpenFolder() override { return m_open; }
  const pathname& GetSaveFolder() override { return m_save; }
  // The cast holds because CreateProject makes nothing but test_project. Without an active project
  // the result is null.
  test_project* project() const { return static_cast<test_project*>(ActiveProject().get()); }
  int created = 0;

 private:
  pathname m_open;
  pathname m_save;
};

// A file chooser that answers with a path (or cancels) and keeps the request.
struct fake_chooser : kwin::file_chooser {
  // Left empty, the chooser reports a cancel.
  std::u16string answer;
  std::vector<kwin::chooser_request> requests;
  void run(const kwin::chooser_request& request, kwin::chooser_result& result,
           const std::function<bool(const std::u16string&)>&,
           const std::function<void(unsigned, kwin::chooser_session&)>&) override {
    // Kept before answering, so a test can check what was asked for even when the answer is a
    // cancel.
    requests.push_back(request);
    result.result = answer.empty() ? kwin::IDCANCEL : kwin::IDOK;
    if (!answer.empty()) result.paths = {answer};
  }
};

// The save-project dialog answered with a name (OK) or cancelled.
kv_test::scripted_dialogs::step save_dialog(std::u16string name, bool ok = true, std::u16string* proposed = nullptr) {
  // The step runs later, when the dialog opens, so its values are captured by copy. The string
  // behind proposed is written at that time and has to live until then.
  return [name, ok, proposed](wxDialog* window) {
    auto* d = dynamic_cast<CKeloSaveProjectDialog*>(kwin::object_of(kwin::handle_of(window)));
    EXPECT_NE(d, nullptr);
    if (!d) return wxID_CANCEL;
    window->CallAfter([d, name, ok, proposed] {
      // Read before the name is replaced, so the caller sees what the dialog itself suggested.
      if (proposed) *proposed = d->GetDlgItemText(CKeloSaveProjectDialog::IDC_EDT_NAME);
      if (!ok) return d->OnCancel();
      d->SetDlgItemText(CKeloSaveProjectDialog::IDC_EDT_NAME, name);
      d->OnOK();
    });
    return wxID_NONE;
  };
}

// Calls an update handler without a menu or button behind it and reads back the state it set. A
// handler that sets none counts as disabled.
bool enabled_by(void (CKeloProjectModule::*update)(kwin::CCmdUI&), CKeloProjectModule& m, unsigned id = 0) {
  kwin::CCmdUI ui(id, nullptr);
  (m.*update)(ui);
  return ui.enabled().value_or(false);
}

// Keeps the order of the list, in which the entry added last comes first.
std::vector<std::string> recent(const CKeloProjectModule& m) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < m.RecentProjects().size(); ++i) out.push_back(m.RecentProjects().Get(i).native());
  return out;
}

std::vector<std::string> leaf_names(test_project* p) {
  std::vector<std::string> out;
  for (const auto& d : p->items) out.push_back(u8(d.item->Name()));
  return out;
}

// Members are destroyed in the reverse of their order below, so the module goes before the manager
// it refers to, and the manager before the frame whose address it holds.
class ProjectModuleGui : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kv_test::load_keloview_texts());
    // Puts the switches back to their defaults, so a test may leave them changed.
    g_state = product_state();
    tree.dir("work");
    // Points temporary files into the scratch tree. The variable gets its former value back when
    // the optional is destroyed.
    tmpdir.emplace("TMPDIR", tree.at("work").c_str());
    // The one recent entry names a file that is never created. It shows that the list is read, and
    // later serves as the entry that fails to load.
    tree.file("testproject.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><configuration><recentProjects>"
              "<fileName>" + tree.at("gone.tprj") + "</fileName></recentProjects></configuration>");
    window = new wxFrame(nullptr, wxID_ANY, "Projects", wxPoint(20, 20), wxSize(640, 480));
    frame.Attach(window);
    frame.EnableDocking();
    window->Show();
    // An empty list loads no product modules, yet the UI manager exists afterwards, as the next
    // line requires. The cast gives the null pointer its type.
    modules.load_modules(static_cast<const char16_t* const*>(nullptr), 0);
    ASSERT_NE(modules.ui_mgr(), nullptr);
    // The UI manager comes first because the project module takes its pictures and the property
    // grid from it.
    ASSERT_TRUE(modules.ui_mgr()->OnCreate());
    module = std::make_unique<test_module>(modules, tree.path());
    // Has to be loaded before OnCreate, which reads the recent list from this configuration.
    ASSERT_TRUE(module->moduleConfig().loadDocument(tree.path("testproject.xml"), nullptr, false, false,
                                                    u"configuration"));
    ASSERT_TRUE(module->OnCreate());
    kv_gui::pump(20);
  }
  void TearDown() override {
    // A test may have destroyed the module itself, as the one for the recent list does; the
    // pointer is null then.
    if (module) module->OnDestroy();
    module.reset();
    // After the module, which uses it: the reverse of the order in SetUp.
    if (modules.ui_mgr()) modules.ui_mgr()->OnDestroy();
    // The frame object is a member and lives longer than the window, so it lets go of the window
    // first.
    frame.Detach();
    window->Destroy();
    // wxWidgets deletes a top-level window later, from the event loop, so the loop gets a turn
    // before the next test opens its own.
    kv_gui::pump(10);
  }
  // A saved project file with leaves, written by a project of its own.
  pathname saved_project(const std::string& rel, std::vector<const char16_t*> leaves) {
    // Created directly and not through the module, so the active project stays as it is. The
    // project is closed when p goes out of scope, and the file remains.
    intrusive_ptr<test_project> p(new test_project(*module, u"", 0));
    // The project is named after the file without folder and suffix: "src/src.tprj" gives "src".
    p->Rename(from_utf8(std::filesystem::path(rel).stem().string().c_str()));
    for (const char16_t* l : leaves) p->AddLeaf(l);
    tree.dir(std::filesystem::path(rel).parent_path().string());
    EXPECT_TRUE(p->SaveProjectFile(tree.path(rel), nullptr));
    return tree.path(rel);
  }

  temp_tree tree;
  // Optional because its value needs a folder that is made in SetUp.
  std::optional<kelo_test::scoped_env> tmpdir;
  wxFrame* window = nullptr;
  CKeloFrameWnd frame;
  CKeloModuleMgr modules{&frame};
  std::unique_ptr<test_module> module;
};

TEST_F(ProjectModuleGui, CreateStartsANewProjectAndLoadsTheRecentList) {
  ASSERT_TRUE(module->project());
  EXPECT_EQ(u8(module->project()->Name()), u8(text_of(keloview_text::projectDefaultName)));
  EXPECT_TRUE(module->ProjectPaneBase());
  EXPECT_EQ(module->ProjectTree().GetDlgCtrlID(), 4601);
  EXPECT_EQ(module->project()->ProjectTree(), &module->ProjectTree());
  EXPECT_EQ(recent(*module), std::vector<std::string>{tree.at("gone.tprj")});
  // Four ids in the command range, 40100 to 40103, make four places.
  EXPECT_EQ(module->RecentProjects().Capacity(), 4u);
}

TEST_F(ProjectModuleGui, SaveOfANewProjectGoesThroughSaveAsIntoAProjectFolder) {
  module->project()->AddLeaf(u"river");
  kv_test::scripted_dialogs script;
  std::u16string proposed;
  // The one step in the script covers the first save. The second save below has none left to
  // answer a dialog with.
  script.steps.push_back(save_dialog(u"Flood", true, &proposed));
  module->OnProjectSave();
  EXPECT_EQ(proposed, text_of(keloview_text::projectDefaultName));
  // The typed name is used twice, for the folder and for the file in it.
  EXPECT_TRUE(tree.exists("Flood/Flood.tprj"));
  EXPECT_FALSE(module->project()->IsModified());
  EXPECT_EQ(recent(*module), (std::vector<std::string>{tree.at("Flood/Flood.tprj"), tree.at("gone.tprj")}));
  // Saved again: straight to the file, no dialog.
  module->project()->AddLeaf(u"levee");
  module->OnProjectSave();
  EXPECT_FALSE(module->project()->IsModified());

  // New, then the recent entry opens it again.
  module->OnProjectNew();
  // The save just before left nothing modified, so New goes ahead without a question.
  EXPECT_TRUE(leaf_names(module->project()).empty());
  // The first id of the range stands for index 0, the project just saved.
  module->OnProjectMRU(g_firstMRU);
  EXPECT_EQ(leaf_names(module->project()), (std::vector<std::string>{"river", "levee"}));
  EXPECT_EQ(module->project()->FileName().native(), tree.at("Flood/Flood.tprj"));
}

TEST_F(ProjectModuleGui, AFolderThatCannotBeCreatedIsReported) {
  // A plain file takes the place of the location, so the path exists but no folder can be made
  // below it.
  tree.file("blocker", "a file where the folder should go");
  kv_test::scripted_dialogs script;
  script.steps.push_back([this](wxDialog* window) {
    auto* d = dynamic_cast<CKeloSaveProjectDialog*>(kwin::object_of(kwin::handle_of(window)));
    if (!d) return wxID_CANCEL;
    window->CallAfter([this, d] {
      d->SetDlgItemText(CKeloSaveProjectDialog::IDC_EDT_LOCATION, from_utf8(tree.at("blocker").c_str()).GetString());
      d->SetDlgItemText(CKeloSaveProjectDialog::IDC_EDT_NAME, u"Flood");
      d->OnOK();
    });
    return wxID_NONE;
  });
  // Yes to whatever the dialog asks about the location, so that saving gets as far as creating the
  // folder.
  kv_test::scripted_boxes boxes(IDYES);
  EXPECT_FALSE(module->SaveAsProject());
  ASSERT_FALSE(boxes.shown.empty());
  const CKeloString expected =
      keloview_resources().formatString(keloview_text::projectFolderCreateFailed, from_utf8((tree.at("blocker") + "/Flood").c_str()).GetString());
  // The last box is the failure report. It names the whole folder, "blocker/Flood", not just the
  // location.
  EXPECT_EQ(boxes.shown.back().text, std::u16string(expected.GetString()));
  // The failed save must not leave a path behind, or the project would pass for a saved one.
  EXPECT_TRUE(module->project()->FileName().empty());
}

TEST_F(ProjectModuleGui, SaveAsThroughTheFileDialogWithoutProjectFolders) {
  // Without folders of their own, projects are saved through the file chooser and not through the
  // save-project dialog.
  g_state.ownFolder = false;
  fake_chooser chooser;
  chooser.answer = from_utf8(tree.at("plain.tprj").c_str()).GetString();
  kwin::file_chooser* previous = kwin::set_file_chooser(&chooser);
  EXPECT_TRUE(module->SaveAsProject());
  // Put back before the first ASSERT, which would leave the test and keep a pointer to a local
  // object installed.
  kwin::set_file_chooser(previous);
  ASSERT_EQ(chooser.requests.size(), 1u);
  EXPECT_EQ(chooser.requests[0].what, kwin::chooser_request::kind::save_file);
  EXPECT_EQ(chooser.requests[0].flags, 0x80080Eu);
  EXPECT_TRUE(tree.exists("plain.tprj"));
  // The project takes its name from the chosen file, without the suffix.
  EXPECT_EQ(u8(module->project()->Name()), "plain");
}

TEST_F(ProjectModuleGui, ProposedNames) {
  // The entries are what follows the default name D in the save folder: "" stands for D itself and
  // "3" for D3. The proposal is the lowest free name: D and D3 give D2, and if D is not there, D
  // itself is proposed.
  struct row {
    const char* what;
    std::vector<std::string> entries;
    std::string expected;  // after the default name
  } rows[] = {
      {"D, D2 and D3", {"", "2", "3"}, "4"},
      {"D and D3", {"", "3"}, "2"},
      {"D followed by letters is ignored", {"", "abc"}, "2"},
      {"no D", {"2"}, ""},
  };
  const std::string def = u8(text_of(keloview_text::projectDefaultName));
  for (const row& r : rows) {
    temp_tree folder;
    for (std::size_t i = 0; i < r.entries.size(); ++i) {
      // Alternates between files and folders, because either kind takes a name. In the first row D
      // is a file, D2 a folder and D3 a file again.
      if (i % 2) folder.dir(def + r.entries[i]);
      else folder.file(def + r.entries[i]);
    }
    // A second module with its own save folder for each row. It is not created fully; NewProject
    // gives it the project that GetSaveName needs.
    test_module other(modules, folder.path());
    other.NewProject();
    EXPECT_EQ(u8(other.GetSaveName()), def + r.expected) << r.what;
    // Called by hand, since the fixture takes down only its own module.
    other.OnDestroy();
  }
  module->project()->Rename(u"Survey");
  // Once renamed, the project proposes its own name, and no search for a free number takes place.
  EXPECT_EQ(u8(module->GetSaveName()), "Survey") << "a never-saved project with a name of its own";
}

TEST_F(ProjectModuleGui, RecentEntriesThatFailToLoad) {
  const pathname good = saved_project("a/a.tprj", {u"x"});
  module->RecentProjects().Add(good);
  ASSERT_EQ(recent(*module), (std::vector<std::string>{tree.at("a/a.tprj"), tree.at("gone.tprj")}));
  // Cancelled by the user: kept.
  g_state.cancelLoad = true;
  module->OnProjectMRU(g_firstMRU);
  // Both entries are still there: breaking off a load says nothing against the file.
  EXPECT_EQ(module->RecentProjects().size(), 2u);
  g_state.cancelLoad = false;
  // A file that no longer loads: removed (the loader reported it).
  test_project* before = module->project();
  // Catches the loader's report about the entry at index 1, the file that was never created.
  kv_test::scripted_boxes boxes;
  module->OnProjectMRU(g_firstMRU + 1);
  EXPECT_EQ(recent(*module), std::vector<std::string>{tree.at("a/a.tprj")});
  EXPECT_EQ(module->project(), before) << "the open project stays";
  EXPECT_FALSE(boxes.shown.empty());
  // An index beyond the list does nothing and is disabled.
  module->OnProjectMRU(g_firstMRU + 2);
  EXPECT_EQ(module->project(), before);
  // One entry is left, so index 0 is enabled, while index 2 lies inside the id range but beyond
  // the list and is disabled.
  EXPECT_TRUE(enabled_by(&CKeloProjectModule::OnUpdateProjectMRU, *module, g_firstMRU));
  EXPECT_FALSE(enabled_by(&CKeloProjectModule::OnUpdateProjectMRU, *module, g_firstMRU + 2));
}

TEST_F(ProjectModuleGui, TheMenuPlaceholderIsReplacedEachTimeThePopupOpens) {
  wxMenu menu;
  menu.Append(wxID_NEW, "New");
  // The placeholder is recognised by its id, which is the first recent command translated to the
  // toolkit's numbering.
  menu.Append(toolkit_id_of_command(g_firstMRU), "(recent)");
  menu.Append(wxID_EXIT, "Exit");
  kwin::CMenu view(&menu);
  module->OnInitMenuPopup(&view, 0, 0);
  ASSERT_EQ(menu.GetMenuItemCount(), 3u);
  // One entry replaces one placeholder, so the menu still has three items. The number before the
  // path is its access key.
  EXPECT_EQ(menu.FindItemByPosition(1)->GetItemLabel().utf8_string(), "&1 " + tree.at("gone.tprj"));
  // The second opening has to remove the items the first one inserted, not just the original
  // placeholder; otherwise old entries would pile up.
  module->RecentProjects().Add(pathname(u"/b&c.tprj"));
  module->OnInitMenuPopup(&view, 0, 0);
  ASSERT_EQ(menu.GetMenuItemCount(), 4u);
  // The ampersand in the path is doubled, since a single one would mark an access key and vanish
  // from the label.
  EXPECT_EQ(menu.FindItemByPosition(1)->GetItemLabel().utf8_string(), "&1 /b&&c.tprj");
  // The ids follow the list order. Translated back, the second item is the second recent command,
  // which leads OnProjectMRU to index 1.
  EXPECT_EQ(command_of_toolkit_id(menu.FindItemByPosition(2)->GetId()), g_firstMRU + 1);
  EXPECT_EQ(menu.FindItemByPosition(3)->GetId(), wxID_EXIT);
  // Emptied: one grayed placeholder.
  module->RecentProjects().Remove(std::size_t(0));
  module->RecentProjects().Remove(std::size_t(0));
  module->OnInitMenuPopup(&view, 0, 0);
  ASSERT_EQ(menu.GetMenuItemCount(), 3u);
  EXPECT_FALSE(menu.FindItemByPosition(1)->IsEnabled());
  EXPECT_EQ(menu.FindItemByPosition(1)->GetItemLabel().utf8_string(), u8(text_of(keloview_text::recentFilesEmpty)));
}

TEST_F(ProjectModuleGui, DroppedFiles) {
  saved_project("b.tprj", {u"from b"});
  // Upper case on purpose: the configuration lists .tprx in lower case.
  saved_project("c.TPRX", {u"from c"});
  saved_project("plan & 'levee' 洪水.tprj", {u"odd"});
  struct row {
    const char* what;
    std::vector<std::string> dropped;
    // True does not mean that a project was opened. It is also the result for a drop without a
    // project file, and false is expected when a map operation refuses the drop.
    bool result;
    // The module takes the file it opened out of the list it was given; the rest stays for others.
    // In the second row b.tprj goes and c.TPRX stays, though it is a project file too.
    std::vector<std::string> left;
    std::vector<std::string> leaves;  // of the active project afterwards
  } rows[] = {
      {"no project file", {"a.txt", ".tprj"}, true, {"a.txt", ".tprj"}, {}},
      {"first project file only", {"a.txt", "b.tprj", "c.TPRX"}, true, {"a.txt", "c.TPRX"}, {"from b"}},
      {"an extra suffix in another case", {"c.TPRX"}, true, {}, {"from c"}},
      {"spaces, quotes, an ampersand and other scripts in the name", {"plan & 'levee' 洪水.tprj"}, true, {},
       {"odd"}},
      {"the suffix inside the name only", {"b.tprj.txt", "b.tprj "}, true, {"b.tprj.txt", "b.tprj "}, {}},
  };
  for (const row& r : rows) {
    // Starts each row with an empty project, so the leaves compared come from this drop.
    module->NewProject();
    std::vector<CKeloString> paths;
    // A name that starts with a dot is passed as it is, to test a suffix with nothing before it.
    // The expected list below follows the same rule.
    for (const std::string& p : r.dropped) paths.push_back(from_utf8((p[0] == '.' ? p : tree.at(p)).c_str()));
    EXPECT_EQ(module->OnDropFiles(paths), r.result) << r.what;
    std::vector<std::string> left;
    for (const CKeloString& p : paths) left.push_back(u8(p));
    std::vector<std::string> expected_left;
    for (const std::string& p : r.left) expected_left.push_back(p[0] == '.' ? p : tree.at(p));
    EXPECT_EQ(left, expected_left) << r.what;
    EXPECT_EQ(leaf_names(module->project()), r.leaves) << r.what;
  }
  // The last project dropped and opened stands first in the recent list, its special characters
  // intact.
  EXPECT_EQ(recent(*module)[0], tree.at("plan & 'levee' 洪水.tprj"));
}

TEST_F(ProjectModuleGui, TheSaveQuestion) {
  const pathname file = saved_project("q/q.tprj", {u"first"});
  ASSERT_TRUE(module->OpenProject(file, true));
  // goesOn is what SaveActiveProject returns, whether the caller may carry on. "No" goes on with
  // the project still modified; a failing save stops as a cancel does, so unsaved work is not
  // dropped.
  struct row {
    const char* what;
    int answer;
    bool failSave;
    bool goesOn;
    bool modifiedAfter;
  } rows[] = {
      {"Cancel", IDCANCEL, false, false, true},
      {"No", IDNO, false, true, true},
      {"Yes with a failing save", IDYES, true, false, true},
      {"Yes", IDYES, false, true, false},
  };
  for (const row& r : rows) {
    // Each row needs a modified project, and a successful save would have cleared that.
    module->project()->AddLeaf(u"more");
    ASSERT_TRUE(module->project()->IsModified());
    g_state.failSave = r.failSave;
    kv_test::scripted_boxes boxes(r.answer);
    EXPECT_EQ(module->SaveActiveProject(), r.goesOn) << r.what;
    ASSERT_FALSE(boxes.shown.empty()) << r.what;
    const CKeloString question = keloview_resources().formatString(keloview_text::querySaveProject, u"q");
    // The first box is the question; a failing save may add others after it.
    EXPECT_EQ(boxes.shown.front().text, std::u16string(question.GetString())) << r.what;
    EXPECT_EQ(boxes.shown.front().style, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION)) << r.what;
    EXPECT_EQ(module->project()->IsModified(), r.modifiedAfter) << r.what;
  }
  g_state.failSave = false;
  // Cancel keeps the modified project when a new one is asked for.
  module->project()->AddLeaf(u"unsaved");
  test_project* before = module->project();
  {
    kv_test::scripted_boxes boxes(IDCANCEL);
    module->OnProjectNew();
    // Quitting asks the same question, and Cancel holds it up in the same way.
    EXPECT_FALSE(module->OnQueryTerminate());
  }
  EXPECT_EQ(module->project(), before);
}

TEST_F(ProjectModuleGui, CommandsRefusedWhileAMapOperationRuns) {
  using M = CKeloProjectModule;
  // Ends with true, so the operation still counts as running for the drop below.
  for (bool running : {false, true}) {
    g_state.mapOperation = running;
    EXPECT_EQ(enabled_by(&M::OnUpdateProjectNew, *module), !running);
    EXPECT_EQ(enabled_by(&M::OnUpdateProjectOpen, *module), !running);
    EXPECT_EQ(enabled_by(&M::OnUpdateProjectSave, *module), !running);
    EXPECT_EQ(enabled_by(&M::OnUpdateProjectSaveAs, *module), !running);
    EXPECT_EQ(enabled_by(&M::OnUpdateProjectImport, *module), !running);
    // Needs a filled list as well; the entry written in SetUp provides it.
    EXPECT_EQ(enabled_by(&M::OnUpdateProjectMRU, *module, g_firstMRU), !running);
  }
  // Writing the file still works here: the refusal sits in the commands and the drop, not in
  // SaveProjectFile.
  saved_project("d.tprj", {u"d"});
  std::vector<CKeloString> paths{from_utf8(tree.at("d.tprj").c_str())};
  // False hands the drop back untouched: the path stays in the list and the project stays empty.
  EXPECT_FALSE(module->OnDropFiles(paths));
  EXPECT_EQ(paths.size(), 1u) << "the drop is left alone";
  EXPECT_TRUE(leaf_names(module->project()).empty());
}

TEST_F(ProjectModuleGui, ImportMergesTheTickedItems) {
  const pathname source = saved_project("src/src.tprj", {u"wanted", u"unwanted"});
  module->project()->AddLeaf(u"own");
  kv_test::scripted_dialogs script;
  script.steps.push_back([](wxDialog* window) {
    auto* d = dynamic_cast<CKeloImportProjectDialog*>(kwin::object_of(kwin::handle_of(window)));
    if (!d) return wxID_CANCEL;
    window->CallAfter([d] {
      CKeloTreeItem root = d->Tree().GetRootItem();
      // The first child of the root is "wanted", the first leaf saved in the source. "unwanted"
      // gets no tick.
      CKeloTreeItem first = root.GetNextItem(kwin::TVGN_CHILD);
      d->OnProjectTreeCheckStateChanged(first.TreeItem(), 1);
      d->OnOK();
    });
    return wxID_NONE;
  });
  EXPECT_TRUE(module->ImportProject(source));
  // The project's own leaf stays in front and the imported one is added after it.
  EXPECT_EQ(leaf_names(module->project()), (std::vector<std::string>{"own", "wanted"}));
  // Cancelled: nothing changes.
  script.steps.push_back([](wxDialog* window) {
    // A step serves one dialog, so the second import gets its own.
    auto* d = dynamic_cast<CKeloImportProjectDialog*>(kwin::object_of(kwin::handle_of(window)));
    if (d) window->CallAfter([d] { d->OnCancel(); });
    return d ? wxID_NONE : wxID_CANCEL;
  });
  EXPECT_FALSE(module->ImportProject(source));
  EXPECT_EQ(leaf_names(module->project()), (std::vector<std::string>{"own", "wanted"}));
}

TEST_F(ProjectModuleGui, DestroySavesTheRecentList) {
  module->RecentProjects().Add(pathname(from_utf8(tree.at("new.tprj").c_str())));
  module->OnDestroy();
  // Releases the module before the file is read back, and leaves a null pointer for TearDown to
  // see.
  module.reset();
  xml::CConfiguration conf;
  ASSERT_TRUE(conf.loadDocument(tree.path("testproject.xml"), nullptr, false, false, u"configuration"));
  std::vector<std::string> stored;
  const auto list = conf.selectNodes(u"recentProjects", u"fileName");
  for (const dom::node& n : list.nodes()) stored.push_back(u8(n.text()));
  // Written in list order, so the entry added last is first in the file and is first again at the
  // next start.
  EXPECT_EQ(stored, (std::vector<std::string>{tree.at("new.tprj"), tree.at("gone.tprj")}));
}

TEST_F(ProjectModuleGui, PicturesAndThePropertyGridComeFromTheUIManager) {
  CKeloUIManager* ui = modules.ui_mgr();
  // The module's list as the UI manager built it from the module's strip,
  // the UI manager's check-box pictures, and the pane's icon from the list.
  EXPECT_EQ(image_count(module->default_image_list()), 113);
  EXPECT_EQ(module->ModuleImageList().GetImageCount(), 113);
  // The expected count is asked from the UI manager, so the check holds for any number of
  // check-box pictures.
  EXPECT_EQ(module->StateImageList().GetImageCount(), image_count(ui->item_image_list()));
  const kwin::HICON icon = module->ProjectPaneBase().GetIcon();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(kwin::IconSize(icon).cx, 16);
  EXPECT_EQ(kwin::IconSize(icon).cy, 15);

  // The selected item is shown in the UI manager's property grid.
  module->project()->AddLeaf(u"river");
  // The tree node is looked up from the item, because the item and not the node is what the grid
  // has to show.
  const CKeloTreeItem leaf = module->project()->items.begin()->item->FindTreeItem();
  ASSERT_TRUE(leaf);
  leaf.Select();
  // Lets the selection change reach the property grid before it is read.
  kv_gui::pump(20);
  EXPECT_EQ(ui->property_ctrl().GetCurrentProperty().get(), module->project()->items.begin()->item.get());
  module->ProjectTree().SelectItem(nullptr);
  kv_gui::pump(20);
  // With nothing selected, showing the properties has to clear the grid; keeping the old item
  // would leave it pointing at something no longer chosen.
  module->DisplayProperty();
  EXPECT_EQ(ui->property_ctrl().GetCurrentProperty().get(), nullptr);
}

TEST_F(ProjectModuleGui, RightClickShowsTheItemsMenu) {
  // Comes before the menu file is read, whose entries refer to this module's commands by name.
  module->OnLoadModule();
  temp_tree menus;
  // The popup id has to equal the text OnPropContextMenu returns, and the command names those in
  // g_commands.
  menus.file("menus.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><configuration><popupMenus><popup id=\"leafMenu\">"
             "<item command=\"leafRename\"/><item command=\"leafDrop\"/>"
             "</popup></popupMenus></configuration>");
  // This configuration belongs to the application and not to the fixture, so it is closed again at
  // the end of the test.
  ASSERT_TRUE(KeloApp().menuConfig().loadDocument(menus.path("menus.xml"), nullptr, false, false, u"configuration"));
  module->project()->AddLeaf(u"river");
  module->project()->AddLeaf(u"no menu");
  // The leaves need to be visible to have a rectangle that can be clicked.
  module->project()->FindTreeItem().Expand();
  kv_gui::pump(20);

  // The menu that opens: its items (captioned by their command names, which
  // have no texts here), as the item left them; Escape ends it.
  std::vector<std::pair<std::string, bool>> shown;
  int opened = 0;
  // Notes the first menu with entries in each row; once shown is filled, further events are passed
  // over. Labels and states are copied at once, while the menu is open.
  window->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
    if (wxMenu* m = e.GetMenu(); m && m->GetMenuItemCount() > 0 && shown.empty()) {
      ++opened;
      for (const wxMenuItem* item : m->GetMenuItems()) shown.emplace_back(item->GetItemLabelText().utf8_string(), item->IsEnabled());
    }
    e.Skip();
  });
  wxTimer closer;
  // An open popup menu runs its own loop and holds up the call that opened it. The repeating timer
  // still fires there and sends Escape, which closes the menu and lets the test go on.
  closer.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxUIActionSimulator().Char(WXK_ESCAPE); });
  closer.Start(150);

  struct row {
    const char* what;
    int item;  // index among the leaves, -1: below every item
    bool menu;
  } rows[] = {{"an item with a menu", 0, true}, {"an item without one", 1, false}, {"no item", -1, false}};
  for (const row& r : rows) {
    shown.clear();
    opened = 0;
    test_leaf::adjusted = 0;
    // A point below the last item, used by the row without one. The other rows replace it with the
    // middle of the item's text.
    kwin::POINT at{5, 400};
    if (r.item >= 0) {
      auto it = module->project()->items.begin();
      std::advance(it, r.item);
      const CKeloTreeItem node = it->item->FindTreeItem();
      ASSERT_TRUE(node) << r.what;
      kwin::RECT rect;
      // The last argument asks for the rectangle of the text alone, so the middle lies on the
      // label and not in the empty part of the line.
      ASSERT_TRUE(module->ProjectTree().GetItemRect(node.TreeItem(), &rect, true)) << r.what;
      at = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    // The click counts as handled in each row, also where no menu opens.
    EXPECT_EQ(module->OnProjectTreeRClick(at), 1) << r.what;
    kv_gui::pump(20);
    if (r.item >= 0) {
      CKeloTreeItem selected = module->ProjectTree().GetSelectedItem();
      auto it = module->project()->items.begin();
      std::advance(it, r.item);
      // Selecting does not depend on the menu: the leaf without one is selected too.
      EXPECT_EQ(selected.GetRawItemPtr(), it->item.get()) << r.what << ": the item is selected";
    }
    EXPECT_EQ(opened, r.menu ? 1 : 0) << r.what;
    // The item's hook runs once per menu shown, and not for a leaf without a menu.
    EXPECT_EQ(test_leaf::adjusted, r.menu ? 1 : 0) << r.what;
    if (r.menu) {
      // The second entry is disabled by the leaf's own hook, so its change is in place when the
      // menu opens.
      EXPECT_EQ(shown, (std::vector<std::pair<std::string, bool>>{{"leafRename", true}, {"leafDrop", false}})) << r.what;
    }
  }
  closer.Stop();
  KeloApp().menuConfig().closeDocument(false);
}

TEST_F(ProjectModuleGui, TreeChecksAndDoubleClicks) {
  module->project()->AddLeaf(u"river");
  module->project()->AddLeaf(u"opens");
  module->project()->FindTreeItem().Expand();
  kv_gui::pump(20);
  // Fetches the item by index on each call and returns the pointer the collection holds, so the
  // checks see its current state.
  auto leaf = [&](int i) {
    auto it = module->project()->items.begin();
    std::advance(it, i);
    return it->item;
  };
  // A tick from the tree shows or hides the item.
  const CKeloTreeItem river = leaf(0)->FindTreeItem();
  ASSERT_TRUE(river);
  // The second argument is the new state: 0 hides the item and 1 shows it.
  EXPECT_EQ(module->OnProjectTreeCheckStateChanged(river.TreeItem(), 0), 0);
  EXPECT_FALSE(leaf(0)->IsVisible());
  EXPECT_EQ(module->OnProjectTreeCheckStateChanged(river.TreeItem(), 1), 0);
  EXPECT_TRUE(leaf(0)->IsVisible());
  // A double click is the item's when it answers it; otherwise the tree's.
  river.Select();
  // "river" does not answer the double click, so 0 leaves it to the tree. "opens" answers it and
  // gives 1, and with nothing selected there is no item to ask, so the result is 0 again.
  EXPECT_EQ(module->OnProjectTreeDblClk(), 0);
  leaf(1)->FindTreeItem().Select();
  EXPECT_EQ(module->OnProjectTreeDblClk(), 1);
  module->ProjectTree().SelectItem(nullptr);
  EXPECT_EQ(module->OnProjectTreeDblClk(), 0);
}

}  // namespace project_module_gui_test
