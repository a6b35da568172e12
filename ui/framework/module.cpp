/*
 * Gives UI modules their base behaviour: construction enters the module in its manager and opens
 * its configuration documents, and the hooks work from tables that derived classes supply.
 * OnLoadModule passes the command and control tables to the manager, OnCreate fills the image
 * list, and OnInitToolBarImages takes its pictures from that list, so it has to run after
 * OnCreate. Timers, messages and shortcuts are forwarded to the manager. Only OnDestroy saves the
 * module's configuration.
 */
#include "ui/framework/module.h"

#include <wx/imaglist.h>

#include "kernel/xml/path_conf.h"
#include "ui/base/keloview_resources.h"
#include "ui/framework/module_images.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/toolbar_images.h"
#include "ui/framework/ui_manager_module.h"

namespace Kelo {

CKeloModule::CKeloModule(const CKeloString& name, CKeloModuleMgr& mgr, const void* instance)
    : m_name(name),
      m_mgr(mgr),
      m_instance(instance),
      m_moduleId(mgr.gen_module_id()),
      m_images(std::make_unique<wxImageList>()) {
  // The manager holds plain pointers to this module from here on, which is why the destructor ends
  // with forget_module.
  mgr.m_modules.push_back(this);
  mgr.m_byId[m_moduleId] = this;
  load_configurations();
}

// The empty name makes load_configurations return early, so such a module opens no configuration
// files.
CKeloModule::CKeloModule(CKeloModuleMgr& mgr) : CKeloModule(CKeloString(), mgr, nullptr) {}

// The derived part is already gone here, so a hook called now would run the base version. Timers
// are killed before the manager forgets their owner.
CKeloModule::~CKeloModule() {
  m_mgr.kill_all_timers(this);
  m_moduleConfig.closeDocument(true);
  m_defaultModuleConfig.closeDocument(true);
  m_mgr.forget_module(this);
}

void CKeloModule::load_configurations() {
  const CPathConf* paths = m_mgr.path_conf();
  if (!paths || m_name.IsEmpty()) return;
  // One file name serves both documents: a module named "project" uses project.xml under the
  // application path and the language-specific project.xml for its defaults.
  const CKeloString file = m_name + u".xml";
  // Written only when something is changed later.
  m_moduleConfig.ensureDocument(paths->ApplicationPath() + file.GetString(), true, true, u"configuration");
  m_defaultModuleConfig.ensureDocument(paths->LangSpecificConfigFileName(file.GetString()), false, true,
                                       u"configuration");
}

CKeloFrameWnd* CKeloModule::frame() const { return m_mgr.GetMainFrame(); }
CKeloUIManager* CKeloModule::ui_mgr() const { return m_mgr.ui_mgr(); }

bool CKeloModule::OnCreate() { return load_default_image(); }

// GetDefaultImageData is virtual, so this cannot move into the constructor, where an override
// would not be reached. Having no UI manager counts as success.
bool CKeloModule::load_default_image() {
  CKeloUIManager* ui = ui_mgr();
  return !ui || ui->CreateModuleImageList(*m_images, GetDefaultImageData());
}

bool CKeloModule::OnInitToolBarImages() {
  if (image_count(*m_images) == 0) return true;
  // Each picture registered takes the next place in the shared collection.
  static int registered = 0;
  for (CommandImageDef* row = GetCommandImageDef(); row && row->image >= 0; ++row) {
    if (row->command == 0) continue;
    const wxBitmap picture = module_image(*m_images, row->image);
    if (!picture.IsOk()) {
      row->toolBarImage = -1;
      continue;
    }
    command_images().set(row->command, picture);
    // The counter runs across modules and moves only for a picture that was registered. Three rows
    // whose second picture is missing get 0, -1 and 1 on a first run.
    row->toolBarImage = registered++;
  }
  return true;
}
unsigned CKeloModule::new_pane_id() { return m_mgr.new_pane_id(); }
unsigned CKeloModule::new_control_id() { return m_mgr.new_control_id(); }
std::uint64_t CKeloModule::allocate_timer() { return m_mgr.allocate_timer(this); }
std::uint64_t CKeloModule::set_timer(unsigned interval_ms) { return m_mgr.set_timer(this, interval_ms); }
bool CKeloModule::kill_timer(std::uint64_t id) { return m_mgr.kill_timer(this, id); }
bool CKeloModule::pause_timer(std::uint64_t id) { return m_mgr.pause_timer(this, id); }
bool CKeloModule::restart_timer(std::uint64_t id, unsigned interval_ms) {
  return m_mgr.restart_timer(this, id, interval_ms);
}

bool CKeloModule::PostModuleMessage(unsigned msg, std::uint64_t wParam, std::int64_t lParam) {
  return m_mgr.PostModuleMessage(this, msg, wParam, lParam);
}

void CKeloModule::AddShortcutKey(std::uint8_t fVirt, std::uint16_t key, std::uint16_t command) {
  m_mgr.AddShortcutKey(fVirt, key, command);
}

// An override has to call this version, or the module's tables are not registered.
void CKeloModule::OnLoadModule() {
  m_mgr.RegisterCommandNames(this, GetCommandNameDef());
  m_mgr.UpdateCommandText(this, get_resource_mgr());
  m_mgr.RegisterControlIds(GetControlIds());
}

bool CKeloModule::OnDestroy() {
  if (m_moduleConfig.is_modified()) m_moduleConfig.saveDocument();
  m_moduleConfig.closeDocument(true);
  m_defaultModuleConfig.closeDocument(true);
  return true;
}

// Nothing is saved here, so a change has to be made before OnDestroy to be written.
void CKeloModule::OnExitInstance() {
  m_moduleConfig.closeDocument(true);
  m_defaultModuleConfig.closeDocument(true);
}

// The first row for the command wins, and its index is returned with any overlay bits still in it.
// A negative result makes LoadToolBar leave the button out.
int CKeloModule::OnQueryItemImageIndex(unsigned command) const {
  // Without default images the module has no image list to point into.
  const CDefaultImageData images = GetDefaultImageData();
  if (command == 0 || (images.bitmap < 0 && images.copyCount == 0)) return -1;
  const CommandImageDef* rows = GetCommandImageDef();
  for (; rows && rows->image >= 0; ++rows) {
    if (rows->command == command) return rows->image;
  }
  return -1;
}

const resource_mgr* CKeloModule::get_resource_mgr() const { return &keloview_resources(); }

bool CKeloModule::get_splash_image(image_buffer& image) {
  (void)image;
  return false;
}

const KeloCommandNameDef* CKeloModule::GetCommandNameDef() const {
  static const KeloCommandNameDef none{nullptr, nullptr, nullptr};
  return &none;
}

unsigned* const* CKeloModule::GetControlIds() const {
  static unsigned* const none[] = {nullptr};
  return none;
}

// The rows are writable because OnInitToolBarImages stores toolBarImage in them. Modules without a
// table share this one, whose negative image ends the loop before anything is written.
CKeloModule::CommandImageDef* CKeloModule::GetCommandImageDef() const {
  static CommandImageDef none{0, -1, -1};
  return &none;
}

CKeloModule::CommandImageDef* CKeloModule::GetPopupImageDef() const {
  static CommandImageDef none{0, -1, -1};
  return &none;
}

}  // namespace Kelo
