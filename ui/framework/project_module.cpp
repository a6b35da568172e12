/*
 * Runs the life of one active project, from creating or loading it to saving, importing into it
 * and closing it, and ties it to a tree pane and the property grid. A new or loaded project is
 * made ready first and replaces the active one in Activate, so a failed load leaves the current
 * project untouched. Commands that would replace the project first go through SaveActiveProject,
 * and they stop when it returns false. Tree events travel from the pane to the module, which finds
 * the project item behind the node and acts on it. OnCreate must have built the pane before
 * projects are shown in it.
 */
#include "ui/framework/project_module.h"

#include <wx/menu.h>
#include <wx/treectrl.h>

#include <filesystem>
#include <memory>
#include <set>

#include "kernel/foundation/message_box.h"
#include "platform/ui/cmd_ui.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/base/control_ids.h"
#include "ui/base/keloview_resources.h"
#include "ui/base/menu_ids.h"
#include "ui/controls/file_dialogs.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/import_project_dialog.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/menu_frame.h"
#include "ui/framework/module_images.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/save_project_dialog.h"
#include "ui/framework/ui_manager_module.h"
#include "ui/property/property_ctrl.h"

namespace Kelo {

namespace {

// Loading in OnCreate and saving in OnDestroy share this section name; if the two differed, the
// list would be lost between runs.
constexpr const char16_t* recent_section = u"recentProjects";
// Floating with other panes in one frame (the docking library's style bit).
constexpr kwin::DWORD cbrs_float_multi = 0x0040;

// Reads the library's own texts; file filters and the pane caption come from the module's
// get_resource_mgr() instead.
CKeloString library_text(unsigned id) { return keloview_resources().getString(id); }

std::u16string s16(const CKeloString& s) { return std::u16string(s.GetString(), static_cast<std::size_t>(s.GetLength())); }

// Empty text counts as all digits. GetSaveName relies on this to treat the default name without a
// number as taken.
bool all_digits(const std::u16string& text) {
  for (char16_t c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

}  // namespace

// The pane of the project tree: the tree's requests and the pane's
// activation, and the toolkit's selection, right-click and double-click
// events of the tree, go to the module's handlers.
class CKeloProjectModule::ProjectPane : public CKeloProjectPaneT<tree_type> {
 public:
  explicit ProjectPane(CKeloProjectModule& owner) : CKeloProjectPaneT<tree_type>(owner), m_owner(owner) {}

  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override {
    // A notification may come without data, so lParam is tested before it is read as a header.
    if (msg == kwin::WM_NOTIFY && lParam) {
      const auto* hdr = reinterpret_cast<const kwin::NMHDR*>(lParam);
      // The tree sends its window id, the pane the control id.
      const bool fromTree = control_of_toolkit_id(static_cast<int>(hdr->idFrom)) == TreeId();
      // The check request is a larger structure that begins with the header, so the cast is valid
      // only after the code has been matched.
      if (fromTree && hdr->code == KELO_TREE_CHECK_REQUEST) {
        const auto* request = reinterpret_cast<const KeloTreeCheckRequest*>(lParam);
        return m_owner.OnProjectTreeCheckStateChanged(request->item, request->requestedCheck);
      }
      if (fromTree && hdr->code == KELO_TREE_PANE_ACTIVATE) return m_owner.OnProjectTreePaneActivate();
    }
    return CKeloProjectPaneT<tree_type>::WindowProc(msg, wParam, lParam);
  }

 protected:
  bool OnCreate() override {
    if (!CKeloProjectPaneT<tree_type>::OnCreate()) return false;
    auto* tree = dynamic_cast<wxTreeCtrl*>(kwin::window_of(TreeCtrl().GetSafeHwnd()));
    // Without a toolkit tree window the pane still counts as created, but none of the three events
    // below is bound.
    if (!tree) return true;
    tree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) {
      m_owner.OnProjectTreeSelChange();
      // Skip lets the toolkit and other handlers see the selection change too.
      e.Skip();
    });
    tree->Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, [this](wxTreeEvent& e) {
      m_owner.OnProjectTreeRClick(kwin::POINT{e.GetPoint().x, e.GetPoint().y});
    });
    tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& e) {
      // An unhandled double-click is passed on, so the toolkit's default action for the node can
      // still take place.
      if (!m_owner.OnProjectTreeDblClk()) e.Skip();
    });
    return true;
  }

 private:
  CKeloProjectModule& m_owner;
};

// The address of conf is kept, and so are its suffix pointers, so the configuration and its
// strings must outlive the module. The extra suffixes form an array that ends with a null pointer.
CKeloProjectModule::CKeloProjectModule(const CKeloString& name, CKeloModuleMgr& mgr, const void* instance,
                                       const ProjectConf& conf)
    : CKeloModule(name, mgr, instance), m_conf(&conf), m_pane(new ProjectPane(*this)) {
  AddSuffixInfo(conf.suffix);
  if (conf.extraSuffixes)
    for (const char16_t* const* s = conf.extraSuffixes; *s; ++s) AddSuffixInfo(*s);
}

CKeloProjectModule::~CKeloProjectModule() {
  // The project holds a pointer to the tree inside the pane, so it is closed and released before
  // the pane is deleted. After OnDestroy the pointer is already null and this step does nothing.
  if (m_activeProject) m_activeProject->CloseProject();
  m_activeProject = nullptr;
  delete m_pane;
}

CKeloProjectModule::tree_type& CKeloProjectModule::ProjectTree() {
  // The cast holds because ProjectPane is built on CKeloProjectPaneT<tree_type>; changing the
  // pane's tree type means changing this too.
  return static_cast<tree_type&>(m_pane->TreeCtrl());
}

CKeloTreePane_Base& CKeloProjectModule::ProjectPaneBase() { return *m_pane; }

void CKeloProjectModule::AddSuffixInfo(const char16_t* suffix) {
  // An empty suffix would match every non-empty file name, so it is dropped along with null.
  if (!suffix || !*suffix) return;
  m_suffixes.push_back({suffix, static_cast<int>(std::char_traits<char16_t>::length(suffix))});
}

bool CKeloProjectModule::MatchProjectSuffix(const CKeloString& fileName) const {
  const int length = fileName.GetLength();
  for (const SuffixInfo& s : m_suffixes) {
    // The name must be longer than the suffix. With the suffix ".abc", "a.abc" has length 5 and is
    // compared from index 1, while a file called just ".abc" is passed over.
    if (s.length >= length) continue;
    if (CKeloString(fileName.GetString() + (length - s.length)).CompareNoCase(s.text) == 0) return true;
  }
  return false;
}

// The default creates nothing, which makes NewProject, OpenProject and ImportProject return false
// until a derived module overrides it.
CKeloProjectModule::project_ptr CKeloProjectModule::CreateProject(const CKeloString& /*name*/, int /*kind*/) {
  return nullptr;
}

CKeloPropertyCtrl* CKeloProjectModule::PropertyCtrl() const {
  CKeloUIManager* ui = ui_mgr();
  return ui ? &ui->property_ctrl() : nullptr;
}

CKeloMenu CKeloProjectModule::LoadContextMenu(const char16_t* name) {
  CKeloApp& app = KeloApp();
  return load_popup_menu(mgr(), this, get_resource_mgr(), app.menuConfig(), app.globalRes(), name);
}

// --- the active project -------------------------------------------------------

void CKeloProjectModule::Activate(const project_ptr& project) {
  // Both projects use the same tree, so the old one is closed before the new one receives it. The
  // caller asks about unsaved changes beforehand; nothing is asked here.
  if (m_activeProject) m_activeProject->CloseProject();
  project->SetProjectTree(&ProjectTree());
  project->SetPropCtrl(PropertyCtrl());
  m_activeProject = project;
}

bool CKeloProjectModule::NewProject() {
  project_ptr project = CreateProject(library_text(keloview_text::projectDefaultName), 0);
  if (!project) return false;
  // This hook runs before Activate, so the project does not yet have this module's tree or
  // property grid.
  project->OnAfterCreateProject();
  Activate(project);
  project->UpdateView();
  project->RefreshTree();
  project->OnAfterNewActiveProject();
  return true;
}

bool CKeloProjectModule::OpenProject(const pathname& file, bool addToRecent) {
  project_ptr project = CreateProject(CKeloString(), 0);
  if (!project) return false;
  bool cancelled = false;
  if (!project->LoadProjectFile(file, cancelled)) {
    // A file that fails to load leaves the recent list, but one whose loading the user cancelled
    // stays, since it may still be good.
    if (!cancelled && addToRecent) m_recentProjects.Remove(file);
    return false;
  }
  Activate(project);
  project->UpdateView();
  project->RefreshTree();
  project->OnAfterLoadActiveProject();
  // The name recorded by the project itself is added, not the argument.
  if (addToRecent) m_recentProjects.Add(project->FileName());
  return true;
}

bool CKeloProjectModule::SaveProject(const pathname& file, const char16_t* name) {
  if (!m_activeProject) return false;
  // The hook comes before writing so that changes it makes to the project can reach the file.
  m_activeProject->OnBeforeSaveActiveProject();
  if (!m_activeProject->SaveProjectFile(file, name)) return false;
  m_recentProjects.Add(file);
  return true;
}

bool CKeloProjectModule::SaveAsProject() {
  if (!m_activeProject) return false;
  // A project with a folder is saved in a directory of its own name: name "Tour" and location
  // "C:/Work" give the folder "C:/Work/Tour" and in it the file "Tour" plus the configured suffix.
  if (m_activeProject->HasProjectFolder()) {
    CKeloSaveProjectDialog dlg(frame() ? frame()->frame_window() : nullptr);
    dlg.m_name = GetSaveName();
    dlg.m_location = GetSaveFolder();
    if (dlg.DoModal(keloview_resources()) != kwin::IDOK) return false;
    pathname folder = dlg.m_location.get_full_pathname();
    folder.backsl_to_slash();
    if (!folder.has_trail_sepchar()) folder.append(u'/');
    folder.append(dlg.m_name.GetString());
    // An existing directory is reused. Otherwise it is created, and a failure is reported and ends
    // the save before a file is written.
    if (!folder.is_directory() && !folder.mkdirheir()) {
      const CKeloString text = keloview_resources().formatString(keloview_text::projectFolderCreateFailed, folder.c_str());
      KeloMessageBox(text.GetString(), MB_ICONEXCLAMATION | MB_OK);
      return false;
    }
    pathname file = folder;
    file.append(u'/');
    file.append(dlg.m_name.GetString());
    file.append(m_conf->suffix);
    return SaveProject(file, dlg.m_name.GetString());
  }
  const CKeloString filter = get_resource_mgr()->getString(m_conf->saveFilterId);
  CKeloFileDialog dlg(0, m_conf->suffix, nullptr, filter.GetString(), CKeloFileDialog::default_save_flags);
  dlg.m_initialDir = GetSaveFolder();
  if (dlg.DoModal() != kwin::IDOK) return false;
  const pathname path(dlg.GetPathName());
  std::filesystem::path native(path.native());
  // The project takes the file name without its last extension, so "Tour.abc" gives the name
  // "Tour".
  const CKeloString title = from_utf8(native.stem().string());
  return SaveProject(path, title.GetString());
}

bool CKeloProjectModule::SaveActiveProject() {
  // With no project or no changes the caller may go on without a question.
  if (!m_activeProject || !m_activeProject->IsModified()) return true;
  const CKeloString text =
      keloview_resources().formatString(keloview_text::querySaveProject, m_activeProject->Name().GetString());
  switch (KeloMessageBox(text.GetString(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      OnProjectSave();
      // OnProjectSave returns no result, so success is read from the modified flag. A cancelled
      // Save As dialog leaves the flag set, and the caller is told to stop.
      return m_activeProject && !m_activeProject->IsModified();
    case IDNO:
      return true;
    default:
      return false;
  }
}

bool CKeloProjectModule::ImportProject(const pathname& file) {
  if (!m_activeProject) return false;
  project_ptr source = CreateProject(CKeloString(), 1);
  if (!source) return false;
  // The destination is set before loading, so the source already knows it while its items are
  // read.
  source->SetDestinationProject(m_activeProject.get());
  bool cancelled = false;
  if (!source->LoadProjectFile(file, cancelled)) return false;
  {
    // The inner block destroys the dialog, and with it the dialog's reference to the source,
    // before the import starts.
    CKeloImportProjectDialog dlg(frame() ? frame()->frame_window() : nullptr);
    dlg.SetImageList(&m_imageList);
    dlg.m_sourceProject = source;
    if (dlg.DoModal() != kwin::IDOK) return false;
  }
  // A reference of its own keeps the active project alive through the import and the refresh, even
  // if m_activeProject changes meanwhile.
  const project_ptr active = m_activeProject;
  const bool result = active->ImportProject(source);
  active->UpdateView();
  // The expansion must be taken before RefreshTree and put back after it, or the user's open nodes
  // would be lost.
  CKeloProjectItemImpl* expansion = active->SaveTreeExpansion();
  active->RefreshTree();
  active->RestoreTreeExpansion(expansion);
  return result;
}

// A project that has a file or a changed name keeps its name. Otherwise the first free default
// name in the save folder is proposed.
CKeloString CKeloProjectModule::GetSaveName() const {
  if (m_activeProject && !m_activeProject->FileName().empty()) return m_activeProject->Name();
  const CKeloString base = library_text(keloview_text::projectDefaultName);
  if (m_activeProject && m_activeProject->Name() != base) return m_activeProject->Name();
  const std::u16string def = s16(base);
  std::set<std::u16string> taken;
  const pathname& folder = const_cast<CKeloProjectModule*>(this)->GetSaveFolder();
  // With the error code, a missing or unreadable folder ends the loop instead of throwing, and the
  // default name is then returned if nothing was found.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder.native(), ec), end; !ec && it != end; it.increment(ec)) {
    const CKeloString name = from_utf8(it->path().filename().string());
    const std::u16string n = s16(name);
    if (n.size() < def.size() || n.compare(0, def.size(), def) != 0) continue;
    // Whole entry names are compared. If the default is "Project", then "Project" and "Project3"
    // are taken, but "Project3.abc" is not because its rest has a dot.
    if (all_digits(n.substr(def.size()))) taken.insert(n);
  }
  if (!taken.count(def)) return base;
  // Numbering starts at 2 because the plain name stands for the first. With "Project" and
  // "Project3" taken, the result is "Project2".
  for (std::int64_t n = 2;; ++n) {
    CKeloString candidate;
    candidate.Format(u"%s%I64d", base.GetString(), n);
    if (!taken.count(s16(candidate))) return candidate;
  }
}

void CKeloProjectModule::DisplayProperty() {
  CKeloPropertyCtrl* ctrl = PropertyCtrl();
  if (!ctrl) return;
  intrusive_ptr<CKeloPropertyItemImpl> item;
  if (ProjectPaneBase()) {
    const CKeloTreeItem selected = ProjectTree().GetSelectedItem();
    // The cast gives null for a node whose item is not a project item, and the grid is then set to
    // show nothing, as it is without a selection.
    if (selected) item = dynamic_cast<CKeloProjectItemImpl*>(selected.GetRawItemPtr());
  }
  ctrl->SetProperty(item);
}

// --- module hooks ---------------------------------------------------------------

bool CKeloProjectModule::OnCreate() {
  // The UI manager builds the module's image list; the tree draws icons.
  if (!CKeloModule::OnCreate()) return false;
  // If the module's images cannot be copied, an empty list of 16 by 15 pixels takes their place;
  // creation fails only when that fails too.
  if (!copy_to_icon_list(default_image_list(), m_imageList) && !m_imageList.Create(16, 15)) return false;
  const CKeloString caption = get_resource_mgr()->getString(m_conf->captionId);
  const kwin::DWORD style = kwin::CBRS_LEFT | cbrs_float_multi | kwin::WS_CHILD | kwin::WS_VISIBLE |
                            kwin::WS_CLIPSIBLINGS | kwin::WS_CLIPCHILDREN;
  if (!m_pane->Create(s16(caption), kwin::RECT{0, 0, 300, 400}, *m_conf->treeCtrlId, style, 0, true,
                      kwin::AFX_CBRS_REGULAR_TABS, kwin::AFX_DEFAULT_DOCKING_PANE_STYLE))
    return false;
  if (kwin::HICON icon = module_icon(default_image_list(), m_conf->paneIcon)) m_pane->SetIcon(icon);
  check_state_images(*this, m_stateImages);
  // The pane gets the addresses of both lists, which are members of the module. The state pictures
  // are filled in just before.
  m_pane->SetImageList(&m_imageList, &m_stateImages, m_conf->folderSelectedImage, m_conf->folderImage);
  m_pane->EnableDocking(kwin::CBRS_ALIGN_ANY);
  if (frame()) frame()->LayoutPane(m_pane);
  // The range includes both ends: ids 41000 to 41009 give 10. A last id one below the first gives
  // 0, and the list is then not initialised.
  const std::uint32_t count = *m_conf->lastMRUId - *m_conf->firstMRUId + 1;
  if (count != 0) m_recentProjects.Init(*this, *m_conf->firstMRUId, count);
  m_recentProjects.Load(moduleConfig(), recent_section);
  // The first project comes last, when the tree, its images and the recent list are ready. Its
  // result is ignored, so a module that creates no project still starts.
  NewProject();
  return true;
}

bool CKeloProjectModule::OnDestroy() {
  if (m_activeProject) {
    // The project is closed while the pane and the base module still exist.
    m_activeProject->CloseProject();
    m_activeProject = nullptr;
  }
  m_recentProjects.Save(moduleConfig(), recent_section);
  return CKeloModule::OnDestroy();
}

bool CKeloProjectModule::OnQueryTerminate() { return SaveActiveProject(); }

// Having no project permits a change; a project permits it while its items may be deleted.
bool CKeloProjectModule::AllowsProjectChange() const {
  return !m_activeProject || m_activeProject->CanDeleteItems();
}

bool CKeloProjectModule::OnDropFiles(std::vector<CKeloString>& paths) {
  if (!AllowsProjectChange() || m_suffixes.empty()) return false;
  auto it = paths.begin();
  while (it != paths.end() && !MatchProjectSuffix(*it)) ++it;
  // With no matching file, true is returned and the list is unchanged. Otherwise the first match
  // is taken out and the rest stay in the list.
  if (it == paths.end()) return true;
  // The path is copied first, because erase invalidates the iterator.
  const pathname file = pathname(*it).get_full_pathname();
  paths.erase(it);
  if (!SaveActiveProject()) return false;
  return OpenProject(file, true);
}

void CKeloProjectModule::OnInitMenuPopup(kwin::CMenu* menu, unsigned /*index*/, int sysMenu) {
  if (sysMenu || !menu) return;
  // Going from the last entry to the first keeps the positions still to be visited valid if
  // UpdateMenu adds or removes entries at i.
  for (int i = menu->GetMenuItemCount() - 1; i >= 0; --i)
    if (command_of_toolkit_id(menu->GetMenuItemID(i)) == *m_conf->firstMRUId && *m_conf->firstMRUId != 0)
      m_recentProjects.UpdateMenu(menu, i);
}

bool CKeloProjectModule::GetMessageString(unsigned command, CKeloString& text) const {
  const unsigned first = *m_conf->firstMRUId, last = *m_conf->lastMRUId;
  if (command < first || command > last || first < 40000) return false;
  // The whole range shares the text of its first command: with ids 41000 to 41009, a request for
  // 41004 looks up 41000.
  const KeloCommandInfo* info = mgr().commands().FindCommandInfo(first);
  if (!info || info->guidanceText.IsEmpty()) return false;
  text = info->guidanceText;
  return true;
}

bool CKeloProjectModule::OnCmdMsg(unsigned id, int code) {
  if (m_activeProject && m_activeProject->OnCmdMsg(id, code, nullptr)) return true;
  return OnProjectCommand(id, code);
}

bool CKeloProjectModule::OnUpdateCmdUI(kwin::CCmdUI& ui) { return OnProjectUpdateCmdUI(ui); }

// --- handlers -----------------------------------------------------------------

void CKeloProjectModule::OnProjectNew() {
  if (SaveActiveProject()) NewProject();
}

void CKeloProjectModule::OnUpdateProjectNew(kwin::CCmdUI& ui) { ui.Enable(AllowsProjectChange()); }

void CKeloProjectModule::OnProjectOpen() {
  // The question comes before the file dialog, so cancelling the dialog later leaves the active
  // project open, perhaps newly saved.
  if (!SaveActiveProject()) return;
  const CKeloString filter = get_resource_mgr()->getString(m_conf->openFilterId);
  CKeloFileDialog dlg(1, m_conf->suffix, nullptr, filter.GetString(), CKeloFileDialog::default_open_flags);
  if (dlg.DoModal(GetOpenFolder()) != kwin::IDOK) return;
  OpenProject(pathname(dlg.GetPathName()), true);
}

void CKeloProjectModule::OnProjectSave() {
  if (!m_activeProject) return;
  // A project without a file, or one that asks for it, goes through the dialog; otherwise the null
  // name means that no new name is given.
  if (m_activeProject->FileName().empty() || m_activeProject->SaveAsNeeded())
    SaveAsProject();
  else
    SaveProject(m_activeProject->FileName(), nullptr);
}

void CKeloProjectModule::OnUpdateProjectSave(kwin::CCmdUI& ui) {
  ui.Enable(m_activeProject && m_activeProject->CanSaveProject());
}

void CKeloProjectModule::OnProjectSaveAs() { SaveAsProject(); }

void CKeloProjectModule::OnProjectMRU(unsigned id) {
  const std::size_t index = id - *m_conf->firstMRUId;
  // An id below the first wraps to a large unsigned index, and the first test rejects it. With a
  // first id of 41000, id 41002 opens entry 2.
  if (id < *m_conf->firstMRUId || index >= m_recentProjects.size()) return;
  if (!SaveActiveProject()) return;
  OpenProject(m_recentProjects.Get(index), true);
}

void CKeloProjectModule::OnUpdateProjectMRU(kwin::CCmdUI& ui) {
  const unsigned id = ui.m_nID;
  const bool inList = id >= *m_conf->firstMRUId && id - *m_conf->firstMRUId < m_recentProjects.size();
  ui.Enable(AllowsProjectChange() && inList);
}

void CKeloProjectModule::OnProjectImport() {
  const CKeloString filter = get_resource_mgr()->getString(m_conf->importFilterId);
  CKeloFileDialog dlg(1, m_conf->suffix, nullptr, filter.GetString(), CKeloFileDialog::default_open_flags);
  dlg.m_title = library_text(keloview_text::importProjectTitle);
  if (dlg.DoModal(GetOpenFolder()) != kwin::IDOK) return;
  // No save is asked for, because the active project stays open and receives the imported items.
  ImportProject(pathname(dlg.GetPathName()));
}

void CKeloProjectModule::OnUpdateProjectImport(kwin::CCmdUI& ui) {
  ui.Enable(m_activeProject && m_activeProject->CanDeleteItems());
}

std::int64_t CKeloProjectModule::OnProjectTreeSelChange() {
  DisplayProperty();
  return 0;
}

std::int64_t CKeloProjectModule::OnProjectTreeCheckStateChanged(kwin::HTREEITEM handle, int state) {
  tree_type& tree = ProjectTree();
  const CKeloTreeItem item(tree, handle);
  CKeloProjectItemImpl* p = tree_type::ProjectItem(item);
  if (!p) return 0;
  p->SetVisible(state != 0);
  // The node is updated after SetVisible, so its state can be taken from the visibility the item
  // really has, which may differ from the request.
  if (tree.ItemHandler()) tree.UpdateState(item);
  return 0;
}

std::int64_t CKeloProjectModule::OnProjectTreeRClick(kwin::POINT point) {
  tree_type& tree = ProjectTree();
  const CKeloTreeItem item = tree.HitTest(point);
  if (!item) return 1;
  // Selecting the node first makes the item under the pointer the current one before its menu
  // opens.
  item.Select();
  CKeloProjectItemImpl* p = tree_type::ProjectItem(item);
  if (!p) return 1;
  const char16_t* name = p->OnPropContextMenu();
  if (!name) return 1;
  CKeloMenu menu = LoadContextMenu(name);
  if (!menu) return 1;
  // The item can adapt the loaded menu before it is shown.
  p->OnPropBeforePopupContextMenu(menu);
  // The hit test needs client coordinates, but the popup menu is placed in screen coordinates.
  const kwin::POINT screen = kwin::ClientToScreen(tree.GetSafeHwnd(), point);
  if (frame()) frame()->ShowPopupMenu(menu, screen.x, screen.y);
  return 1;
}

std::int64_t CKeloProjectModule::OnProjectTreeDblClk() {
  const CKeloTreeItem selected = ProjectTree().GetSelectedItem();
  CKeloProjectItemImpl* p = tree_type::ProjectItem(selected);
  // The pane passes the event on when this is 0, which covers both a missing project item and one
  // that declines the double-click.
  return p && p->OnPropDblClk() ? 1 : 0;
}

}  // namespace Kelo
