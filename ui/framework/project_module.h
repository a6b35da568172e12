#pragma once
// Kelo::CKeloProjectModule: the module that gives an application its project
// commands (new, open, save, save as, import), the recent-projects list, the
// opening of a project file dropped on the main frame and the dockable
// project pane. A product module derives from it, supplies its ProjectConf,
// creates the project objects and names the open and save folders; it
// routes its command ids to the handlers below from OnProjectCommand and
// OnProjectUpdateCmdUI.
#include <cstdint>
#include <vector>

#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/pathname.h"
#include "platform/ui/image_list.h"
#include "ui/framework/menu_handle.h"
#include "ui/framework/module.h"
#include "ui/framework/project.h"
#include "ui/framework/recent_file_list.h"
#include "ui/keloview_export.h"
#include "ui/property/tree_pane.h"

namespace kwin {
class CCmdUI;
}

namespace Kelo {

class CKeloPropertyCtrl;

// The project tree: its own item handler, answering from the project item
// each tree item carries.
template <class T>
class CKeloProjectTreeCtrlT : public T {
 public:
  using T::T;

  static CKeloProjectItemImpl* ProjectItem(const CKeloTreeItem& item) {
    return dynamic_cast<CKeloProjectItemImpl*>(item.GetRawItemPtr());
  }
  int GetTreeItemState(const CKeloTreeItem& item) override {
    CKeloProjectItemImpl* p = ProjectItem(item);
    if (!p) return 0;
    const int v = p->IsVisible() ? 2 : 1;
    if (!p->HasVisibleState()) return 8 + v;
    return v + (p->IsRadioButton() ? 4 : 0);
  }
  bool SetTreeItemState(const CKeloTreeItem& item, bool current, bool requested) override {
    CKeloProjectItemImpl* p = ProjectItem(item);
    if (!p) return current;
    p->SetVisible(requested);
    return p->IsVisible();
  }
  int PreventPropagationMode(const CKeloTreeItem& item) override {
    CKeloProjectItemImpl* p = ProjectItem(item);
    return p ? p->PreventPropagationMode() : 0;
  }
};

template <class T>
class CKeloProjectPaneT : public CKeloTreePaneT<T> {
 public:
  using CKeloTreePaneT<T>::CKeloTreePaneT;
};

class KELOVIEW_API CKeloProjectModule : public CKeloModule {
 public:
  struct ProjectConf {
    const std::uint32_t* treeCtrlId;
    const std::uint32_t* firstMRUId;
    const std::uint32_t* lastMRUId;
    std::int32_t paneIcon;
    std::uint32_t folderSelectedImage;
    std::uint32_t folderImage;
    const char16_t* suffix;
    std::uint32_t openFilterId;
    std::uint32_t saveFilterId;
    std::uint32_t importFilterId;
    std::uint32_t captionId;
    const char16_t* const* extraSuffixes;
  };
  using project_ptr = intrusive_ptr<CKeloProjectImpl>;
  using tree_type = CKeloProjectTreeCtrlT<CKeloTreeCtrl>;
  class ProjectPane;

  ~CKeloProjectModule() override;

  virtual bool NewProject();
  virtual bool OpenProject(const pathname& file, bool addToRecent);
  virtual bool SaveProject(const pathname& file, const char16_t* name);
  virtual bool SaveAsProject();
  // Asks to save a modified project; true when the caller may go on.
  virtual bool SaveActiveProject();
  virtual bool ImportProject(const pathname& file);
  virtual void DisplayProperty();
  // kind 0: the project to become the active one; 1: the source of an import.
  virtual project_ptr CreateProject(const CKeloString& name, int kind);
  virtual pathname& GetOpenFolder() = 0;
  virtual const pathname& GetSaveFolder() = 0;
  virtual CKeloString GetSaveName() const;

  // Module hooks.
  bool OnCreate() override;
  bool OnDropFiles(std::vector<CKeloString>& paths) override;
  bool OnDestroy() override;
  void OnInitMenuPopup(kwin::CMenu* menu, unsigned index, int sysMenu) override;
  bool OnQueryTerminate() override;
  bool GetMessageString(unsigned command, CKeloString& text) const override;
  // The active project first, then the product module's routing.
  bool OnCmdMsg(unsigned id, int code) override;
  bool OnUpdateCmdUI(kwin::CCmdUI& ui) override;

  bool MatchProjectSuffix(const CKeloString& fileName) const;

  const project_ptr& ActiveProject() const { return m_activeProject; }
  CKeloRecentFileList& RecentProjects() { return m_recentProjects; }
  const CKeloRecentFileList& RecentProjects() const { return m_recentProjects; }
  tree_type& ProjectTree();
  CKeloTreePane_Base& ProjectPaneBase();
  // The module's image list (built by the UI manager) as the tree draws it.
  kwin::CImageList& ModuleImageList() { return m_imageList; }
  kwin::CImageList& StateImageList() { return m_stateImages; }
  const ProjectConf& Conf() const { return *m_conf; }

  // Command and notification handlers, for the product module's routing.
  void OnProjectNew();
  void OnUpdateProjectNew(kwin::CCmdUI& ui);
  void OnUpdateProjectOpen(kwin::CCmdUI& ui) { OnUpdateProjectNew(ui); }
  void OnProjectOpen();
  void OnProjectSave();
  void OnUpdateProjectSave(kwin::CCmdUI& ui);
  void OnUpdateProjectSaveAs(kwin::CCmdUI& ui) { OnUpdateProjectSave(ui); }
  void OnProjectSaveAs();
  void OnProjectMRU(unsigned id);
  void OnUpdateProjectMRU(kwin::CCmdUI& ui);
  void OnProjectImport();
  void OnUpdateProjectImport(kwin::CCmdUI& ui);
  std::int64_t OnProjectTreeSelChange();
  std::int64_t OnProjectTreePaneActivate() { return OnProjectTreeSelChange(); }
  std::int64_t OnProjectTreeCheckStateChanged(kwin::HTREEITEM item, int state);
  // At a point in the tree's client coordinates.
  std::int64_t OnProjectTreeRClick(kwin::POINT point);
  std::int64_t OnProjectTreeDblClk();

 protected:
  CKeloProjectModule(const CKeloString& name, CKeloModuleMgr& mgr, const void* instance, const ProjectConf& conf);

  // The product module's command routing (its message map); false when
  // it does not handle the command.
  virtual bool OnProjectCommand(unsigned id, int code) {
    (void)id, (void)code;
    return false;
  }
  virtual bool OnProjectUpdateCmdUI(kwin::CCmdUI& ui) {
    (void)ui;
    return false;
  }
  // The UI manager's property grid, where the selected item is shown; null
  // without a UI manager.
  CKeloPropertyCtrl* PropertyCtrl() const;
  // A popup menu of the module's resources, else of the application's menu
  // configuration; empty when neither declares it.
  virtual CKeloMenu LoadContextMenu(const char16_t* name);

 private:
  void AddSuffixInfo(const char16_t* suffix);
  void Activate(const project_ptr& project);
  bool AllowsProjectChange() const;

  const ProjectConf* m_conf;
  ProjectPane* m_pane;
  project_ptr m_activeProject;
  CKeloRecentFileList m_recentProjects;
  struct SuffixInfo {
    const char16_t* text;
    int length;
  };
  std::vector<SuffixInfo> m_suffixes;
  kwin::CImageList m_imageList;
  kwin::CImageList m_stateImages;
};

}  // namespace Kelo
