// A product's projects in the main frame, as a user works with them: the
// UI manager's property pane and the product's project pane docked beside
// the view, a project opened from the recent list, a value edited in the
// property pane, the project saved, and a screenshot of the frame compared
// with a reviewed reference picture.
#define KELO_TEST_DATA_DIR KELO_UIMGR_TEST_DATA "/.."
#include <wx/frame.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "kernel/foundation/tests/temp_tree.h"
#include "kernel/xml/path_conf.h"
#include "platform/ui/cmd_ui.h"
#include "ui/base/menu_ids.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/framework/item_collection.h"
#include "ui/framework/project_module.h"
#include "ui/framework/tests/uimgr/uimgr_support.h"
#include "ui/property/property_ctrl.h"
#include "ui/property/property_editors.h"
#include "ui/property/property_map.h"

namespace project_screen_test {

using namespace Kelo;

// Texts of the product: the pane's caption and the labels of the values.
enum : unsigned { caption_text = 1, name_text = 2, visible_text = 3 };
// Ties the numeric ids used in the code to the names used in the XML below; a name must be spelled
// the same in both.
const resource_id_name_pair product_strings[] = {
    {caption_text, u"projectPane"}, {name_text, u"name"}, {visible_text, u"visible"}};
const resource_initialize_data product_data = {product_strings, 3, 4, nullptr, 0, nullptr, 0};
const char* const product_xml =
    "<resources><strings><string id='projectPane'>Survey items</string><string id='name'>Name</string>"
    "<string id='visible'>Shown</string></strings></resources>";
// SetUp writes product_xml under this same file name into the scratch language folder, and
// initialize reads it there. Until then the object has no texts.
resource_mgr g_texts(u"surveyproject.res.xml", product_data);

class gauge : public CKeloProjectItemImpl {
 public:
  using CKeloProjectItemImpl::CKeloProjectItemImpl;
  const char16_t* TagName() const override { return u"Gauge"; }
  KELO_DECLARE_PROPERTY_MAP()
};

class gauge_loader : public IKeloProjectItemLoader {
 public:
  // The gauge starts without a name and takes its values from the element. Any other tag gives a
  // null pointer.
  intrusive_ptr<CKeloProjectItemImpl> Load(CKeloProjectItemImpl* parent, const dom::node& element,
                                           const CKeloString& tag) override {
    if (tag != u"Gauge") return nullptr;
    intrusive_ptr<CKeloProjectItemImpl> item(new gauge(parent, u""));
    item->Load(element);
    return item;
  }
} g_gauges;

class survey : public CKeloProjectImpl {
 public:
  survey(CKeloModule& module, const CKeloString& name, int flags)
      : CKeloProjectImpl(module, name, flags), gauges(this, &g_gauges) {
    Add(gauges);
  }
  // Closes the project while this class's overrides and the gauges member still exist.
  ~survey() override { CloseProject(); }
  const char16_t* TagName() const override { return u"Survey"; }
  const char16_t* WorkDataFolderPrefix() const override { return u"kelosurvey"; }
  // Passes the project's tree along with the item, unlike a plain insertion into the collection.
  void AddGauge(const char16_t* name) {
    gauges.AddObject(ProjectTree(), intrusive_ptr<CKeloProjectItemImpl>(new gauge(this, name)), true, true);
  }
  CKeloProjectItemCollection gauges;
  KELO_DECLARE_PROPERTY_MAP()
};

// The property's name is made from the member's own name: m_name becomes u"m_name" by joining the
// empty u"" literal with the stringized word. The label comes from g_texts by its id.
#define ROW(Class, member, text) KELO_PROPERTY_ENTRY(Class, member, u"" #member, text, 0, 0, &g_texts)
KELO_BEGIN_PROPERTY_MAP(gauge)
ROW(gauge, m_name, name_text), ROW(gauge, m_visible, visible_text),
KELO_END_PROPERTY_MAP(gauge)
KELO_BEGIN_PROPERTY_MAP(survey)
ROW(survey, m_name, name_text),
KELO_END_PROPERTY_MAP(survey)
#undef ROW

unsigned g_treeId = 0, g_save = 0, g_recent[4] = {};
// The table holds addresses because the ids are not fixed numbers: they start at 0 and are filled
// in at run time, so they must not be read before the module is loaded. The row of null pointers
// ends the table.
KeloCommandNameDef g_commands[] = {{&g_save, u"surveySave", nullptr},
                                   {&g_recent[0], u"surveyRecent", nullptr},
                                   {&g_recent[1], u"", nullptr},
                                   {&g_recent[2], u"", nullptr},
                                   {&g_recent[3], u"", nullptr},
                                   {nullptr, nullptr, nullptr}};
unsigned* const g_controls[] = {&g_treeId, nullptr};
// The pictures: copies of the UI manager's folder (0, 1) and page (2).
const std::int32_t g_copies[][2] = {{0, 26}, {1, 26}, {2, 112}};
// The recent list is given as the addresses of its first and last command id, so g_recent must
// stay one array whose ids run on without a gap.
const CKeloProjectModule::ProjectConf g_conf = {
    &g_treeId, &g_recent[0], &g_recent[3], 2, 1, 0, u".svy", 0, 0, 0, caption_text, nullptr,
};

class survey_module : public CKeloProjectModule {
 public:
  survey_module(CKeloModuleMgr& mgr, const pathname& folder)
      : CKeloProjectModule(u"surveyproject", mgr, nullptr, g_conf), m_folder(folder) {}
  // The last number is the count of rows in g_copies and has to change with them.
  CDefaultImageData GetDefaultImageData() const override { return {keloview_module(), -1, g_copies, 3}; }
  const KeloCommandNameDef* GetCommandNameDef() const override { return g_commands; }
  unsigned* const* GetControlIds() const override { return g_controls; }
  const resource_mgr* get_resource_mgr() const override { return &g_texts; }
  // Kind 1 creates a project flagged as an import source; any other kind gives an ordinary one.
  project_ptr CreateProject(const CKeloString& name, int kind) override {
    return project_ptr(new survey(*this, name, kind == 1 ? CKeloProjectImpl::IMPORT_SOURCE : 0));
  }
  // Opening and saving share one folder object, so a change made through this reference also moves
  // the folder used for saving.
  pathname& GetOpenFolder() override { return m_folder; }
  const pathname& GetSaveFolder() override { return m_folder; }
  // The cast holds because CreateProject makes nothing but survey objects. The pointer owns
  // nothing.
  survey* project() const { return static_cast<survey*>(ActiveProject().get()); }

 protected:
  // Takes only notifications with code 0. The range test for the recent entries needs the four ids
  // to be consecutive. Returning false reports the command as not handled here.
  bool OnProjectCommand(unsigned id, int code) override {
    if (code != 0) return false;
    if (id == g_save) return OnProjectSave(), true;
    if (id >= g_recent[0] && id <= g_recent[3]) return OnProjectMRU(id), true;
    return false;
  }

 private:
  pathname m_folder;
};

struct ProjectScreen : testing::Test {
  // Declared first and so destroyed last: the files outlive the modules and the frame that use
  // them.
  kelo_test::temp_tree tree;
  uimgr_test::test_glview view;
  CKeloModuleMgr modules;
  uimgr_test::test_ui_manager* ui = new uimgr_test::test_ui_manager(modules);
  survey_module* product = nullptr;
  std::unique_ptr<uimgr_test::counting_frame> frame;

  void SetUp() override {
    // The product's texts from a scratch language folder, then the library's own.
    tree.dir("conf");
    tree.file("lang/ENG/surveyproject.res.xml", product_xml);
    // Has to come before initialize, which looks for the product's text file in the language
    // folder set here.
    CPathConf::InitLangSpecificConfigPath(tree.path("conf"), tree.path("lang/ENG"));
    xml::LoadErrorInfo error;
    ASSERT_TRUE(g_texts.initialize(&error));
    ASSERT_TRUE(kv_test::load_keloview_texts());
    modules.set_ui_mgr(ui);
    ui->use_frame_view = true;
    modules.set_dde_folder(u"/nonexistent-folder");
    product = new survey_module(modules, tree.path());
    modules.add_module(product);
    modules.post_load_modules();
    // The list names a project file that does not exist yet; the test writes it before choosing
    // the entry. The configuration is loaded before the frame is built.
    tree.file("surveyproject.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><configuration><recentProjects>"
                                   "<fileName>" + tree.at("Tama/Tama.svy") + "</fileName></recentProjects></configuration>");
    ASSERT_TRUE(product->moduleConfig().loadDocument(tree.path("surveyproject.xml"), nullptr, false, false,
                                                     u"configuration"));
    frame = std::make_unique<uimgr_test::counting_frame>(modules);
    frame->SetView(std::make_unique<uimgr_test::glview_frame_view>(&view));
    ASSERT_TRUE(frame->LoadFrame());
    frame->SetWindowTitle(u"Survey");
    frame->frame_window()->SetSize(20, 20, 720, 480);
    frame->frame_window()->Show();
    // The window system shows a window only while events are handled, so this waits for it instead
    // of checking once.
    ASSERT_TRUE(uimgr_test::pump_until([this] { return frame->frame_window()->IsShownOnScreen(); }));
  }
  void TearDown() override {
    // The frame goes first, while the view and the modules it refers to are alive, and the pumping
    // lets events still waiting run out. The texts and the two path settings are global and would
    // otherwise reach the next test.
    frame.reset();
    uimgr_test::pump(20);
    g_texts.cleanup();
    CPathConf::g_confPath.clear();
    CPathConf::g_langPath.clear();
  }
  // Sends the command the way a menu choice does, with the library's id translated to the
  // toolkit's. The handler has run when ProcessWindowEvent returns; the pumping is for the events
  // it leaves behind.
  void command(unsigned id) {
    wxCommandEvent chosen(wxEVT_MENU, toolkit_id_of_command(id));
    chosen.SetEventObject(frame->frame_window());
    frame->frame_window()->ProcessWindowEvent(chosen);
    uimgr_test::pump(30);
  }
};

// Returns the bytes unchanged, or an empty string if the file cannot be opened.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(ProjectScreen, OpenFromTheRecentListEditInThePropertyPaneSaveAndLook) {
  // A saved survey with two gauges, the one entry of the recent list.
  {
    // A project made outside the module's active one, only to produce the file. Its reference is
    // dropped at the end of the block, before the same file is opened through the recent list.
    intrusive_ptr<survey> saved(new survey(*product, u"Tama", 0));
    saved->AddGauge(u"Sekido bridge");
    saved->AddGauge(u"Ishida bridge");
    tree.dir("Tama");
    ASSERT_TRUE(saved->SaveProjectFile(tree.path("Tama/Tama.svy"), nullptr));
  }
  ASSERT_EQ(product->RecentProjects().size(), 1u);
  // The first recent id stands for the newest entry, here the only one, and goes through
  // OnProjectCommand to OnProjectMRU.
  command(g_recent[0]);
  ASSERT_EQ(product->project()->FileName().native(), tree.at("Tama/Tama.svy"));
  ASSERT_EQ(product->project()->gauges.size(), 2u);

  // The first gauge chosen in the tree shows in the UI manager's grid.
  CKeloProjectItemImpl* first = product->project()->gauges.begin()->item.get();
  // The gauges were added in order and read back in order, so the first is Sekido bridge. Its tree
  // node exists only if opening the project also filled the project pane.
  const CKeloTreeItem node = first->FindTreeItem();
  ASSERT_TRUE(node);
  node.Select();
  uimgr_test::pump(30);
  CKeloPropertyCtrl& grid = ui->property_ctrl();
  // Compares addresses: the grid must show the gauge itself, so that an edit reaches the project
  // and not a copy.
  ASSERT_EQ(grid.GetCurrentProperty().get(), first);

  // Its name edited in place.
  const kwin::RECT value = grid.value_rect(0, false);
  // Row 0 is the name, the first entry in gauge's property map. The click lands 10 pixels inside
  // the value cell at half its height; for a top of 20 and a bottom of 40 that is y = 30.
  grid.SendMessage(kwin::WM_LBUTTONDOWN, kwin::MK_LBUTTON, kwin::MAKELPARAM(value.left + 10, (value.top + value.bottom) / 2));
  grid.SendMessage(kwin::WM_LBUTTONUP, 0, kwin::MAKELPARAM(value.left + 10, (value.top + value.bottom) / 2));
  uimgr_test::pump(30);
  // The click must have opened a text editor in the cell. Another kind of editor, or none, gives a
  // null pointer, and the assertion stops the test before it is used.
  auto* edit = dynamic_cast<CKeloPropertyEditCtrl*>(grid.get_item_param());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetWindowText(), u"Sekido bridge");
  edit->SetWindowText(u"Sekido weir");
  // Setting the window text changes only the editor; the Return key is what carries the new name
  // over to the gauge.
  edit->SendMessage(kwin::WM_KEYDOWN, kwin::VK_RETURN, 0);
  uimgr_test::pump(30);
  EXPECT_EQ(first->Name(), u"Sekido weir");
  EXPECT_TRUE(product->project()->IsModified());

  // Saved straight into its file.
  command(g_save);
  EXPECT_FALSE(product->project()->IsModified());
  const std::string saved = file_text(tree.at("Tama/Tama.svy"));
  // Three checks on the file: the new name is in it, the old one is gone, and the gauge that was
  // not edited is still there.
  EXPECT_NE(saved.find("Sekido weir"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("Sekido bridge"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Ishida bridge"), std::string::npos) << saved;

  wxFrame* window = frame->frame_window();
  // Refresh only marks the window as needing a repaint and Update carries it out at once. The
  // longer pumping gives the screen time to show the result, since the picture is taken from
  // there.
  window->Refresh();
  window->Update();
  uimgr_test::pump(200);
  const wxSize size = window->GetSize();
  kwin::image_canvas shot(size.x, size.y);
  // The picture is cut from the screen at the window's position, so another window lying on top
  // would be in it. The canvas has the size of the whole window, its frame included.
  const wxPoint origin = window->GetScreenPosition();
  ASSERT_TRUE(kv_test::grab_screen(origin.x, origin.y, shot, tree.at("grab.png")));
  EXPECT_TRUE(kv_test::matches_golden(shot, KELO_UIMGR_TEST_DATA, "project_screen", 8, 0.01));
}

}  // namespace project_screen_test
