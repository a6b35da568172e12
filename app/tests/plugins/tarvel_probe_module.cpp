// The smoke tests' plug-in: a product project module (no shipped module
// derives from the framework's), outside commands that open a project and
// close the program, the answer to the save question, and a report of what
// it saw, one line per event, appended to the file named by
// TARVEL_PROBE_REPORT:
//   create splash=S notify=N     while the modules' windows are made
//   shown title=T menus=M bars=B view=V datasets=D splash=S maximized=X width=W
//         menu0=CAPTION idle=TEXT
//                                at the first idle pass after the frame shows
//   opened NAME items=N          a project was opened by an outside command
//   box TEXT                     a message box reached the modules
//   exit                         the program's exit
// With TARVEL_PROBE_CLOSE set, the probe closes the program right after the
// "shown" line; with TARVEL_PROBE_HOLD naming a file, start-up waits after
// the "create" line until the file exists; with TARVEL_PROBE_FAIL set, it
// refuses its creation after a message box.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/tests/plugins/probe_plugin.h"
#include "draw/view_panes.h"
#include "kernel/foundation/kelo_string.h"
#include "ui/base/keloview_resources.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/project_module.h"
#include "ui/framework/splash_wnd.h"
#include "ui/framework/toolbar_mgr.h"
#include "ui/framework/view_wnd.h"
#include "ui/property/property_map.h"

namespace {

using namespace Kelo;

using probe_plugin::report;

std::string u8(const CKeloString& s) { return to_utf8(std::u16string(s.GetString(), std::size_t(s.GetLength()))); }

class probe_leaf : public CKeloProjectItemImpl {
 public:
  using CKeloProjectItemImpl::CKeloProjectItemImpl;
  const char16_t* TagName() const override { return u"Leaf"; }
  KELO_DECLARE_PROPERTY_MAP()
};

class leaf_loader : public IKeloProjectItemLoader {
 public:
  intrusive_ptr<CKeloProjectItemImpl> Load(CKeloProjectItemImpl* parent, const dom::node& element,
                                           const CKeloString& tag) override {
    if (tag != u"Leaf") return nullptr;
    intrusive_ptr<CKeloProjectItemImpl> item(new probe_leaf(parent, u""));
    item->Load(element);
    return item;
  }
};
leaf_loader g_leaves;

class probe_project : public CKeloProjectImpl {
 public:
  probe_project(CKeloModule& module, const CKeloString& name, int flags)
      : CKeloProjectImpl(module, name, flags), items(this, &g_leaves) {
    Add(items);
  }
  ~probe_project() override { CloseProject(); }
  const char16_t* TagName() const override { return u"ProbeProject"; }
  const char16_t* WorkDataFolderPrefix() const override { return u"kelomodule"; }
  bool HasProjectFolder() const override { return false; }
  void AddLeaf(const char16_t* name) {
    items.AddObject(ProjectTree(), intrusive_ptr<CKeloProjectItemImpl>(new probe_leaf(this, name)), true, true);
  }
  CKeloProjectItemCollection items;
  KELO_DECLARE_PROPERTY_MAP()
};

#define ROW(Class, member, name) KELO_PROPERTY_ENTRY(Class, member, name, 0, 0, 0, &keloview_resources())
KELO_BEGIN_PROPERTY_MAP(probe_leaf)
ROW(probe_leaf, m_name, u"name"),
KELO_END_PROPERTY_MAP(probe_leaf)
KELO_BEGIN_PROPERTY_MAP(probe_project)
ROW(probe_project, m_name, u"name"),
KELO_END_PROPERTY_MAP(probe_project)
#undef ROW

std::uint32_t g_treeId = 4201;
std::uint32_t g_firstMRU = 0;
std::uint32_t g_lastMRU = 0;
// The pane's caption is the library's word for a project.
const CKeloProjectModule::ProjectConf g_conf = {
    &g_treeId, &g_firstMRU, &g_lastMRU, 0, 1, 0, u".tprj", 0, 0, 0, keloview_text::projectDefaultName, nullptr,
};

constexpr double deg = 3.14159265358979323846 / 180;

bool splash_shown() { return CKeloSplashWnd::Window() != kwin::HWND(); }

class tarvel_probe : public CKeloProjectModule {
 public:
  explicit tarvel_probe(CKeloModuleMgr& mgr)
      : CKeloProjectModule(u"tarvelprobe", mgr, nullptr, g_conf), m_folder(pathname(u"/tmp")) {}

  project_ptr CreateProject(const CKeloString& name, int kind) override {
    return project_ptr(new probe_project(*this, name, kind == 1 ? CKeloProjectImpl::IMPORT_SOURCE : 0));
  }
  pathname& GetOpenFolder() override { return m_folder; }
  const pathname& GetSaveFolder() override { return m_folder; }

  bool OnCreate() override {
    const bool notified = KeloApp().notify(nullptr, u"tarvelprobe", false);
    report("create splash=" + std::to_string(splash_shown()) + " notify=" + std::to_string(notified));
    // Start-up waits here, handling no event, until the file is there (15 s
    // at most): the screen shows what loading leaves on it.
    if (const char* hold = std::getenv("TARVEL_PROBE_HOLD")) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
      while (!std::filesystem::exists(hold) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A module that cannot make its windows says so and refuses.
    if (std::getenv("TARVEL_PROBE_FAIL")) {
      KeloMessageBox(u"tarvelprobe: the project pane could not be made.", MB_ICONERROR);
      return false;
    }
    return CKeloProjectModule::OnCreate();
  }

  void OnIdleUpdateCmdUI() override {
    CKeloFrameWnd* frame = probe_plugin::first_shown(mgr(), m_shown);
    if (!frame) return;
    wxFrame* window = frame->frame_window();
    wxMenuBar* bar = window->GetMenuBar();
    CKeloView* view = frame->view_window();
    const dataset_manager_ptr& datasets = KeloApp().DatasetMgr();
    report("shown title=" + std::string(window->GetTitle().utf8_str()) +
           " menus=" + std::to_string(bar ? bar->GetMenuCount() : 0) +
           " bars=" + std::to_string(frame->toolbars().Bars().size()) +
           " view=" + std::to_string(view && view->view3d() && view->view3d()->is_created()) +
           " datasets=" + std::to_string(datasets ? datasets->dataset_count() : 0) +
           " splash=" + std::to_string(splash_shown()) + " maximized=" + std::to_string(window->IsMaximized()) +
           " width=" + std::to_string(window->GetSize().x) +
           " menu0=" + std::string(bar && bar->GetMenuCount() ? bar->GetMenuLabel(0).utf8_str() : "") +
           " idle=" + u8(frame->status().idle_text()));
    // Over the sample's terrain, as in a 3-D view a user turned to it.
    if (view3d* v = frame->active_view_object()) {
      lookat_parameter3d look;
      look.target = latlonalt(latlon(49.75 * deg, 6.1 * deg), 300);
      look.tilt.value = 35 * deg;
      look.heading.value = 15 * deg;
      look.range = 110000;
      v->set_z_scale(4, view3d_active_pane);
      v->move_lookat(look, false, true, view3d_active_pane);
    }
    if (std::getenv("TARVEL_PROBE_CLOSE")) wxTheApp->CallAfter([] { KeloApp().OnAppExit(); });
  }

  bool OnDdeExecute(const CKeloString& command, const std::vector<CKeloString>& args) override {
    if (command == u"probeOpen" && args.size() == 1) {
      if (!OpenProject(pathname(args[0]), true)) return false;
      auto* project = static_cast<probe_project*>(ActiveProject().get());
      report("opened " + u8(project->Name()) + " items=" + std::to_string(project->items.size()));
      // A change, so that closing asks whether to save it.
      project->AddLeaf(u"added");
      return true;
    }
    if (command == u"probeClose" && args.empty()) {
      // After the client has had its answer.
      m_closeTimer.Bind(wxEVT_TIMER, [](wxTimerEvent&) { KeloApp().OnAppExit(); });
      m_closeTimer.StartOnce(300);
      return true;
    }
    return false;
  }

  int DoMessageBox(const char16_t* text, unsigned type, unsigned, bool& handled) override {
    report("box " + to_utf8(std::u16string(text ? text : u"")));
    // The save question on closing: do not save.
    if ((type & 0xF) == MB_YESNOCANCEL) {
      handled = true;
      return IDNO;
    }
    return 0;
  }

  void OnExitInstance() override {
    report("exit");
    CKeloProjectModule::OnExitInstance();
  }

 private:
  pathname m_folder;
  bool m_shown = false;
  wxTimer m_closeTimer;
};

}  // namespace

TARVEL_PROBE_PLUGIN(tarvel_probe)
