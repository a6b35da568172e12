/*
 * Carries a GUI program from start to exit. OnInit leads to InitInstance, whose virtual InitConfig
 * reads the configuration and the paths; InitWorld depends on both when it opens the documents,
 * loads the libraries and then the datasets and layers. Run alternates idle passes with event
 * dispatch until m_quit is set, and finishes with ExitInstance. Message boxes from the kernel and
 * from guarded event handlers meet in the virtual DoMessageBox, where the modules may answer
 * first. The free functions at the end reach the same application object, or a detached one.
 */
#include "ui/framework/kelo_app.h"

#include <dlfcn.h>
#include <wx/evtloop.h>
#include <wx/window.h>

#include "draw/gl_view.h"
#include "kernel/data/data_source.h"
#include "kernel/foundation/syslog.h"
#include "kernel/xml/resource_mgr.h"
#include "platform/ui/message_box.h"
#include "platform/ui/toolkit_language.h"
#include "ui/base/keloview_resources.h"
#include "ui/base/ui_config.h"
#include "ui/framework/app_settings.h"
#include "ui/framework/data_folder_dialog.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/kelo_exceptions.h"
#include "ui/framework/view_wnd.h"

namespace Kelo {

namespace {

constexpr kwin::UINT icon_hand = MB_ICONERROR;
constexpr kwin::UINT icon_exclamation = MB_ICONEXCLAMATION;

// The kernel's message boxes go to the application's box.
int app_message_box(const char16_t* text, unsigned style) {
  // KeloGetApp, not KeloApp, so that a box raised without a running application goes straight to
  // the toolkit and does not create the detached object. The call is virtual, which gives the
  // modules their turn.
  if (CKeloApp* app = KeloGetApp()) return app->DoMessageBox(text, style, 0);
  return kwin::ToolkitMessageBox(text, style);
}

std::u16string& app_name_text() {
  // One name shared by every application object, the detached one included. It is never freed, so
  // a reference from AppName stays usable even while static objects are being destroyed.
  static std::u16string* name = new std::u16string(product_name);
  return *name;
}

CKeloString trimmed_attribute(const dom::node& element, const char16_t* name) {
  // A missing attribute map, a missing attribute and a blank value all end as an empty string,
  // which is the single case the caller has to test.
  CKeloString value;
  if (const dom::attribute_map attributes = element.attributes()) {
    if (const dom::node attribute = attributes.get_named_item(CKeloString(name))) attribute.value(value);
  }
  value.Trim();
  return value;
}

// Each element's category attribute and text, both trimmed, handed to take
// when neither is empty; false without the list. A DOM failure on one
// element is logged under the caller's name and the others go on.
template <class Take>
bool for_each_category_text(const dom::node_list& nodes, const char16_t* caller, Take take) {
  // The result only tells whether there was a list: skipped or failed elements still give true.
  // The try block encloses take as well, so a dom_error thrown by the callback also costs just its
  // own element.
  if (!nodes) return false;
  for (const dom::node& element : nodes.nodes()) {
    try {
      const CKeloString category = trimmed_attribute(element, u"category");
      if (category.IsEmpty()) continue;
      CKeloString text = element.text();
      text.Trim();
      if (text.IsEmpty()) continue;
      take(category, text);
    } catch (const dom::dom_error& e) {
      KeloSysLog(syslog_error, u"%s: %s\n", caller, e.text().GetString());
    }
  }
  return true;
}

std::vector<void (*)()>& kelo_app_init_steps() {
  // Created on first use, so AddAppInitStep can be called from static initialisers in other source
  // files, whatever order they run in.
  static std::vector<void (*)()> steps;
  return steps;
}

}  // namespace

// ---- CKeloAppBase -------------------------------------------------------

CKeloAppBase::CKeloAppBase() : m_profileName(product_name) {
  // Both setters hand back the previous handler, which the destructor puts back in reverse order.
  // The handlers are process-wide, hence the detached constructor leaves them alone and the
  // destructor checks m_detached.
  m_oldNoMemory = set_no_memory_handler(&AfxThrowMemoryException);
  m_oldBoxHandler = set_message_box_handler(&app_message_box);
}

CKeloAppBase::CKeloAppBase(detached_tag) : m_detached(true), m_profileName(product_name) {}

CKeloAppBase::~CKeloAppBase() {
  if (!m_detached) {
    set_message_box_handler(m_oldBoxHandler);
    set_no_memory_handler(m_oldNoMemory);
  }
}

bool CKeloAppBase::OnInit() { return InitInstance() != 0; }

int CKeloAppBase::OnRun() { return Run(); }

int CKeloAppBase::OnExit() { return wxApp::OnExit(); }

int CKeloAppBase::Run() { return wxApp::OnRun(); }

void CKeloAppBase::CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const {
  // The toolkit declares this method const, while DoMessageBox is not, and the error box has to go
  // through the virtual call to reach the modules.
  auto* self = const_cast<CKeloAppBase*>(this);
  GuardedCall([&] { wxApp::CallEventHandler(handler, functor, event); },
              [self](const char16_t* text, kwin::UINT type) { return self->DoMessageBox(text, type, 0); });
}

int CKeloAppBase::InitInstance() {
  // The guard is CallEventHandler above; the toolkit needs no common-control
  // or container set-up. The toolkit's own command-line parsing is left out:
  // the command line belongs to the modules, which would otherwise never see
  // a file name.
  if (!InitConfig()) return 0;
  // A failed InitConfig returns before this point, so a step can rely on the configuration. A step
  // must not call AddAppInitStep itself: growing the vector can invalidate the iterators of this
  // loop.
  for (void (*step)() : kelo_app_init_steps()) step();
  return 1;
}

int CKeloAppBase::ExitInstance() {
  m_pathConf.Close();
  return 0;
}

bool CKeloAppBase::InitConfig() {
  xml::LoadErrorInfo error;
  const pathname folder = m_programFolder.empty() ? CPathConf::ExecutableFolder() : m_programFolder;
  if (!m_pathConf.Init(error, m_configFileName, folder)) {
    KeloMessageBox(error.getMessage().GetString(), icon_hand);
    return false;
  }
  // A copy, because append_format changes the object it is called on and the module path is needed
  // unchanged later. For the language code "de" the appended part is "../lang/de/locale".
  pathname catalogs = m_pathConf.ModulePath();
  catalogs.append_format(u"../lang/%s/locale", CPathConf::GetUILanguageCode());
  kwin::UseToolkitLanguage(CPathConf::GetUILanguageCode(), to_utf8(CKeloString(catalogs.c_str())));
  ChooseInterfaceFonts(keloview_resources(), &InterfaceFaceInstalled);
  m_profileName = product_name;
  uiConfig().init_font(CKeloConfig::display_dpi());
  uiConfig().load(UserConfig());
  return true;
}

int CKeloAppBase::DoMessageBox(const char16_t* text, kwin::UINT type, kwin::UINT) {
  return kwin::ToolkitMessageBox(text, type);
}

int CKeloAppBase::GetProfileIntW(const char16_t* section, const char16_t* entry, int def) {
  return ProfileGetInt(UserConfig(), section, entry, def);
}

bool CKeloAppBase::WriteProfileInt(const char16_t* section, const char16_t* entry, int value) {
  return ProfileWriteInt(UserConfig(), section, entry, value);
}

CKeloString CKeloAppBase::GetProfileStringW(const char16_t* section, const char16_t* entry, const char16_t* def) {
  return ProfileGetString(UserConfig(), section, entry, def);
}

bool CKeloAppBase::WriteProfileStringW(const char16_t* section, const char16_t* entry, const char16_t* value) {
  return ProfileWriteString(UserConfig(), section, entry, value);
}

bool CKeloAppBase::InitPrinterMode(short paperSize, short orientation) {
  if (m_hasPrinterMode) return true;
  return SetPrinterMode(paperSize, orientation);
}

bool CKeloAppBase::SetPrinterMode(short paperSize, short orientation) {
  // The toolkit numbers its papers in its own way.
  static const struct {
    short classic;
    wxPaperSize paper;
  } papers[] = {{1, wxPAPER_LETTER}, {5, wxPAPER_LEGAL}, {8, wxPAPER_A3}, {9, wxPAPER_A4},  {11, wxPAPER_A5},
                {12, wxPAPER_B4},    {13, wxPAPER_B5},  {66, wxPAPER_A2}, {70, wxPAPER_A6}};
  // A number that is not in the table leaves wxPAPER_NONE: 9 gives wxPAPER_A4, 7 gives
  // wxPAPER_NONE. Likewise, any orientation other than 2 counts as portrait, so no input is
  // rejected and the result is true in every case.
  wxPaperSize paper = wxPAPER_NONE;
  for (const auto& p : papers)
    if (p.classic == paperSize) paper = p.paper;
  m_printData.SetPaperId(paper);
  m_printData.SetOrientation(orientation == 2 ? wxLANDSCAPE : wxPORTRAIT);
  m_hasPrinterMode = true;
  return true;
}

const std::u16string& CKeloAppBase::AppName() const { return app_name_text(); }

void CKeloAppBase::SetAppName(const std::u16string& name) {
  app_name_text() = name;
  wxString display;
  for (char16_t c : name) display += wxUniChar(static_cast<unsigned>(c));
  // A detached object still changes the shared name above, but leaves the toolkit's display name
  // untouched.
  if (!m_detached) SetAppDisplayName(display);
}

// ---- CKeloApp -----------------------------------------------------------

CKeloApp::CKeloApp() = default;

CKeloApp::CKeloApp(detached_tag tag) : CKeloAppBase(tag) {}

CKeloApp::~CKeloApp() = default;

int CKeloApp::InitInstance() { return CKeloAppBase::InitInstance() != 0 ? 1 : 0; }

bool CKeloApp::InitConfig() {
  // The base goes first because everything below reads m_pathConf through DefaultConfig or
  // ConfPath.
  if (!CKeloAppBase::InitConfig()) return false;
  const CKeloString caption = AppCaption(DefaultConfig());
  SetAppName(std::u16string(caption.GetString(), std::size_t(caption.GetLength())));
  // Only the configured text: each picture has its own line for none.
  const CKeloString version = AppVersionString(DefaultConfig(), product_version, u"");
  m_version.assign(version.GetString(), std::size_t(version.GetLength()));
  m_showCommand = DefaultConfig().getBool(u"settings", u"maximized", true) ? 3 : 5;
  m_menuFilePath = LangSpecificConfigFileName(m_menuFileName);
  // Must be set before the two GetDataPath calls, which pass this file to LookupDataPath.
  m_dataPathFile = ConfPath() + u"DataPath.ini";
  m_datasetPath = GetDataPath(u"settings", u"dataset");
  m_databasePath = GetDataPath(u"Settings", u"databasePath");
  return true;
}

pathname CKeloApp::GetDataPath(const char16_t* section, const char16_t* key) const {
  auto& self = const_cast<CKeloApp&>(*this);
  const pathname path = LookupDataPath(m_dataPathFile, self.DefaultConfig(), self.UserConfig(), section, key);
  // A relative path ("../data/dataset.ini") is the program folder's, so that
  // an installation runs wherever it is copied.
  if (path.empty() || path.is_absolute() || ModulePath().empty()) return path;
  return ModulePath() + path;
}

void CKeloApp::SetUserCopyright(const CKeloString& text) {
  SetUserCredit(text);
  // Frame, window and 3D view may each be absent, for instance before the main window exists; the
  // credit is then only stored.
  CKeloFrameWnd* frame = main_frame();
  CKeloView* window = frame ? frame->view_window() : nullptr;
  if (glview* view = window ? window->view3d() : nullptr) view->set_credit_text(text);
}

std::u16string CKeloApp::VersionString() const {
  if (!m_version.empty()) return m_version;
  const CKeloString text = DefaultVersionString();
  return std::u16string(text.GetString(), std::size_t(text.GetLength()));
}

std::u16string CKeloApp::ProductVersionString() const {
  return m_version.empty() ? std::u16string(u"Tarvel Version 3.4.11") : m_version;
}

bool CKeloApp::notify(const char16_t* subject, const char16_t* message, bool redraw) {
  if (!m_notifyHandler) return false;
  m_notifyHandler->notify(subject, message, redraw);
  return true;
}

void CKeloApp::ShowStartupError(const CKeloString& text, kwin::UINT type) {
  KeloMessageBox(text.GetString(), type);
}

bool CKeloApp::InitWorld() {
  // The order matters. InitSettings settles the dataset and database paths and loads m_globalRes,
  // which the later steps read. The result of InitDatabase is ignored, so a program starts without
  // a database. Modules and handlers are loaded before InitDataSet, so whatever their library
  // initialisers set up exists when the dataset is read.
  if (!InitSettings()) return false;
  InitDatabase();
  notify(u"loading plugins...", u"", false);
  LoadModules();
  notify(u"loading datasets...", u"", false);
  LoadDatasetHandlers();
  xml::LoadErrorInfo error;
  if (!resource_mgr::initialize_instances(&error)) {
    ShowStartupError(error.getMessage(), icon_hand);
    return false;
  }
  m_modules.post_load_modules();
  if (!InitDataSet()) return false;
  m_layerMgr = layer_manager_ptr(new layer_manager_impl(ApplicationPath()));
  // InitDataSet has returned true here, which guarantees that m_datasetMgr is not null.
  if (!m_layerMgr->load(*m_datasetMgr, m_datasetPath)) {
    ShowStartupError(keloview_resources().getString(keloview_text::layerLoadFailed), icon_hand);
    return false;
  }
  InitAcknowledgements();
  return true;
}

bool CKeloApp::InitSettings() {
  xml::LoadErrorInfo error;
  if (!m_menuConfig.loadDocument(m_menuFilePath, &error, false, false, u"configuration")) {
    ShowStartupError(error.getMessage(), icon_hand);
    return false;
  }
  if (!m_globalRes.loadDocument(CPathConf::GetLangSpecificConfigFileName(u"global.res.xml"), &error, false, false,
                                u"configuration")) {
    ShowStartupError(error.getMessage(), icon_hand);
    return false;
  }
  pathname folder = DatasetFolderOf(m_datasetPath);
  if (m_datasetPath.empty() || !data_source_factory::exists(m_datasetPath)) {
    // Batch mode reports the missing dataset and gives up, since the folder dialog would need a
    // user to answer it.
    if (m_batchMode) {
      ShowStartupError(keloview_resources().getString(keloview_text::noDatasetInBatch), icon_hand);
      return false;
    }
    pathname chosen;
    if (!AskDatasetFolder(chosen)) return false;
    // The folder is worked out again for the new choice because the database fallback below uses
    // it. Choosing "/maps" leads to the dataset.ini in that folder; whether it can be loaded shows
    // only in InitDataSet. The path is stored under the same section and key that InitConfig looks
    // up.
    folder = DatasetFolderOf(chosen + u"/dataset.ini");
    m_datasetPath = folder + u"dataset.ini";
    UserConfig().putPathName(u"settings", u"dataset", m_datasetPath);
  }
  // A configured database file that exists wins; otherwise Kelo.db beside the dataset is tried. If
  // neither exists, the old path stays and InitDatabase returns false without a message.
  if (m_databasePath.empty() || !m_databasePath.is_regular_file()) {
    const pathname db = folder + u"Kelo.db";
    if (db.is_regular_file()) m_databasePath = db;
  }
  return true;
}

bool CKeloApp::AskDatasetFolder(pathname& folder) {
  CDataFolderDialog dialog;
  if (dialog.DoModal(keloview_resources()) != kwin::IDOK) return false;
  folder = dialog.Folder();
  return true;
}

bool CKeloApp::InitDatabase() {
  if (m_databasePath.empty() || !m_databasePath.is_regular_file()) return false;
  try {
    m_database.Open(m_databasePath, 1);
    // Opening reads nothing; reading the schema tells a database from
    // another file.
    m_database.Execute(u"PRAGMA schema_version");
  } catch (const SQLiteException& e) {
    // The database may already be open when the schema query fails, so it is closed before the
    // error is shown.
    m_database.Close(true);
    ShowStartupError(e.GetErrorText(), icon_exclamation);
    return false;
  }
  return true;
}

void CKeloApp::LoadDatasetHandlers() {
  std::vector<CKeloString> names;
  DefaultConfig().getStrings(u"datasetHandlers", u"datasetHandler", names, true);
  for (const CKeloString& name : names) {
    if (name.IsEmpty()) continue;
    // Loaded by full path from the program's folder; never unloaded.
    const pathname plain = ModulePath() + name.GetString();
    // The configured name is tried as written, then with ".dplg" added: "abc" first, "abc.dplg"
    // second. If both fail, the entry is skipped silently. RTLD_NOW makes an unresolved symbol
    // fail here and not at a later call, and RTLD_GLOBAL offers the symbols to libraries loaded
    // afterwards.
    void* library = ::dlopen(to_utf8(plain.string()).c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!library) library = ::dlopen(to_utf8((plain + u".dplg").string()).c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!library) continue;
    // The subject is null here, so a notification handler has to accept that.
    notify(nullptr, name.GetString(), false);
  }
}

void CKeloApp::LoadModules() {
  // The UI manager module first, then the configured plug-ins from the
  // program's folder.
  m_modules.set_path_conf(&m_pathConf);
  if (!ModulePath().empty()) m_modules.set_plugin_folder(ModulePath().string());
  m_modules.set_notify([this](const char16_t* text, const char16_t* name, bool redraw) { notify(text, name, redraw); });
  m_modules.load_modules(u"plugins", u"plugin");
}

bool CKeloApp::InitDataSet() {
  if (m_datasetPath.empty()) {
    ShowStartupError(keloview_resources().getString(keloview_text::unknownError), icon_hand);
    return false;
  }
  if (!m_world.initialize()) return false;
  // The handler is passed as it is now; one set later does not reach this load.
  m_datasetMgr = m_world.load_dataset(m_datasetPath, m_notifyHandler);
  if (!m_datasetMgr) {
    ShowStartupError(keloview_resources().formatString(keloview_text::datasetLoadFailed, m_datasetPath.c_str()),
                     icon_hand);
    return false;
  }
  InitDataSetNames();
  return true;
}

bool CKeloApp::InitDataSetNames() {
  const auto label = [this](const CKeloString& category, const CKeloString& text) {
    // Dataset numbers start at 1 and include the count itself; a number without a dataset is
    // passed over. Every dataset that knows the category gets the label, unlike in
    // InitAcknowledgements, which stops at the first.
    for (int id = 1; id <= m_datasetMgr->dataset_count(); ++id) {
      const dataset_ptr dataset = m_datasetMgr->get_dataset(id);
      if (!dataset) continue;
      const int index = dataset->find_category(category.GetString());
      if (index != -1) dataset->set_category_label(index, text.GetString());
    }
  };
  return for_each_category_text(m_globalRes.selectNodes(u"datasetNames", u"datasetName"), u"InitDataSetNames",
                                label);
}

bool CKeloApp::InitAcknowledgements() {
  // The first of the two datasets that knows the category takes it.
  const auto acknowledge = [this](const CKeloString& category, const CKeloString& text) {
    // Dataset 3 is asked only when 2 is absent or does not know the category.
    for (int id : {2, 3}) {
      const dataset_ptr dataset = m_datasetMgr->get_dataset(id);
      if (!dataset) continue;
      const int index = dataset->find_category(category.GetString());
      if (index == -1) continue;
      dataset->set_acknowledgement(index, text.GetString());
      break;
    }
  };
  return for_each_category_text(m_globalRes.selectNodes(u"acknowledgements", u"acknowledgement"),
                                u"InitAcknowledgements", acknowledge);
}

std::int32_t CKeloApp::next_msg_count(std::int32_t count) {
  // The addition is done unsigned because signed overflow is undefined. 2147483647 becomes
  // -2147483648, and -1 would become 0, which is replaced by 1.
  const auto next = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + 1u);
  return next == 0 ? 1 : next;
}

bool CKeloApp::OnIdle(long) {
  // Queued events (posted calls, socket notifications) run in the toolkit's
  // own idle handler, which this loop does not go through.
  ProcessPendingEvents();
  return wxApp::ProcessIdle();
}

bool CKeloApp::PumpMessage() {
  // Tested before Dispatch, which would otherwise wait for an event although the loop is already
  // ending, and again afterwards, because a handler that Dispatch ran may have called
  // ExitMainLoop.
  if (m_quit) return false;
  m_loop->Dispatch();
  return !m_quit;
}

int CKeloApp::Run() {
  wxGUIEventLoop loop;
  wxEventLoopActivator activate(&loop);
  m_loop = &loop;
  m_mainLoop = &loop;
  // Discards an ExitMainLoop made before Run. If m_quit is set again below, the first PumpMessage
  // returns false and the loop ends through the same exit as usual.
  m_quit = false;
  // Closing the last frame ends the loop, unless the program said otherwise.
  if (m_exitOnFrameDelete == Later) m_exitOnFrameDelete = Yes;
  // Without a main window there is nothing to run for.
  if (!GetTopWindow()) m_quit = true;
  bool idle = true;
  long idleCount = 0;
  auto lastIdle = std::chrono::steady_clock::now();
  const auto idlePass = [&](long count) {
    // Stamped before the pass, so the 100 ms limit counts from the start of one pass to the next,
    // however long the pass takes.
    lastIdle = std::chrono::steady_clock::now();
    return OnIdle(count);
  };
  for (;;) {
    // Runs passes 0, 1, 2 and so on until an event is pending or OnIdle wants no more. Then
    // PumpMessage may block until something arrives.
    while (idle && !m_quit && !loop.Pending()) {
      if (!idlePass(idleCount++)) idle = false;
    }
    do {
      m_msgCount = next_msg_count(m_msgCount);
      if (!PumpMessage()) {
        // The loop object is local to Run, so neither pointer may outlast it. Clearing them before
        // ExitInstance also means that an ExitMainLoop call during shutdown only sets the flag.
        m_loop = nullptr;
        m_mainLoop = nullptr;
        return ExitInstance();
      }
      const bool forced = m_forceIdle;
      if (forced || IsIdleMessage()) {
        idle = true;
        idleCount = 0;
      }
      if (forced) {
        // Cleared before the pass, so a ForceIdle made during it survives and takes effect after
        // the next message.
        m_forceIdle = false;
        idle = idlePass(0);
        // Pass 0 has just run, so further passes in the outer loop continue from 1.
        idleCount = 1;
      } else if (!m_quit && std::chrono::steady_clock::now() - lastIdle >= k_idleAtLeastEvery) {
        // Messages that never stop coming (slow paints behind a short
        // timer on a loaded machine) would hold back the queued calls and
        // the command states for good.
        idlePass(0);
      }
    } while (!m_quit && loop.Pending());
  }
}

void CKeloApp::ExitMainLoop() {
  // The flag is set before the wake-up, so that a Dispatch roused by it returns to a PumpMessage
  // that sees m_quit.
  m_quit = true;
  if (m_loop) m_loop->WakeUp();
}

int CKeloApp::DoMessageBox(const char16_t* text, kwin::UINT type, kwin::UINT helpId) {
  bool handled = false;
  // The result counts only when a module sets handled; otherwise the toolkit's box is shown.
  const int result = m_modules.DoMessageBox(text, type, helpId, handled);
  if (handled) return result;
  return CKeloAppBase::DoMessageBox(text, type, helpId);
}

void CKeloApp::OnAppExit() {
  if (!m_modules.OnQueryTerminate()) return;
  // The modules agreed: the main window's own close must not ask them again.
  if (wxWindow* top = GetTopWindow())
    top->Close(true);
  else
    ExitMainLoop();
}

int CKeloApp::ExitInstance() {
  // Modules are told first, while the database and the documents are still open; the base closes
  // the path configuration last.
  m_modules.OnExitInstance();
  m_database.Close(true);
  m_globalRes.closeDocument(true);
  m_menuConfig.closeDocument(true);
  return CKeloAppBase::ExitInstance();
}

// ---- global accessors ---------------------------------------------------

CKeloApp* KeloGetApp() { return dynamic_cast<CKeloApp*>(wxApp::GetInstance()); }

CKeloApp& KeloApp() {
  // Asked on every call, so a real application takes over as soon as it exists. Anything stored in
  // the detached object before then is not carried over.
  if (CKeloApp* app = KeloGetApp()) return *app;
  // The toolkit's base constructor makes every application object the
  // current one; the stand-in gives that back at once.
  static CKeloApp* detached = [] {
    wxAppConsole* current = wxApp::GetInstance();
    auto* app = new CKeloApp(CKeloApp::detached_tag{});
    wxApp::SetInstance(current);
    return app;
  }();
  return *detached;
}

CKeloFrameWnd* KeloGetMainFrame() { return main_frame(); }
world& World() { return KeloApp().World(); }
// A reference to the application's own pointer, which is null until InitDataSet has loaded a
// dataset; layer_mgr likewise waits for InitWorld.
dataset_manager_ptr& dataset_mgr() { return KeloApp().DatasetMgr(); }
layer_manager_ptr& layer_mgr() { return KeloApp().LayerMgr(); }

void AddAppInitStep(void (*step)()) {
  // A null step is ignored, a step added twice runs twice, and one added after InitInstance has
  // gone through the list does not run.
  if (step) kelo_app_init_steps().push_back(step);
}

}  // namespace Kelo
