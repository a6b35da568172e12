#pragma once
// Kelo::CKeloProjectImpl: the open project of the GUI. The root of the
// project tree, owner of the project file name, the project folder, the data
// folder beside the file (".data") with its data manager, and the link to
// the tree control and the property grid that show it. Concrete projects
// derive from it, give it a tag name and register their collections.
// Saving, loading and importing the file are in project_file.cpp.
#include <cstdint>

#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/pathname.h"
#include "ui/framework/data_manager.h"
#include "ui/framework/item_mgr.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloModule;
class CKeloTreeCtrl;
class CKeloPropertyCtrl;
class handler_manager;

class KELOVIEW_API CKeloProjectImpl : public CKeloProjectItemMgrImpl {
 public:
  enum : int { IMPORT_SOURCE = 1 };

  CKeloProjectImpl(CKeloModule& module, const CKeloString& name, int flags);
  ~CKeloProjectImpl() override;

  // Accessors.
  void SetProjectTree(CKeloTreeCtrl* tree) { m_tree = tree; }
  CKeloTreeCtrl* ProjectTree() const { return m_tree; }
  bool IsActiveProject() const { return m_tree != nullptr; }
  CKeloPropertyCtrl* PropCtrl() const { return m_propCtrl; }
  void SetPropCtrl(CKeloPropertyCtrl* ctrl) { m_propCtrl = ctrl; }
  void ClearPropCtrl() { m_propCtrl = nullptr; }
  CKeloModule& Module() const { return *m_module; }
  CKeloProjectDataMgr& DataMgr() { return m_dataMgr; }
  const CKeloProjectDataMgr& DataMgr() const { return m_dataMgr; }
  const pathname& FileName() const { return *m_fileName; }
  const pathname& ProjectFolder() const { return m_projectFolder; }
  const intrusive_ptr<shared_pathname_impl>& DataFolder() const { return m_dataFolder; }
  bool IsImporting() const { return m_importing; }
  bool IsImportSource() const { return (m_flags & IMPORT_SOURCE) != 0; }
  void SetDestinationProject(CKeloProjectImpl* project) { m_destination = project; }
  CKeloProjectImpl* DestinationProject() const { return m_destination; }
  const pathname* SavingProjectFolder() const { return m_savingProjectFolder; }
  void SetModified(bool modified);

  // Tree and property grid services.
  void RefreshProperty(CKeloProjectItemImpl* item);
  void RefreshProperty(CKeloProjectItemImpl* item, const CKeloPropertyValue& value);
  intrusive_ptr<CKeloPropertyItemImpl> GetCurrentProperty() const;
  bool UpdateState(CKeloProjectItemImpl* item);
  bool RedrawTree(CKeloProjectItemImpl* item);
  void RefreshTree();
  CKeloProjectItemImpl* SaveTreeExpansion();
  void RestoreTreeExpansion(CKeloProjectItemImpl* selected);
  bool RenameTree(CKeloProjectItemImpl* item);
  bool SetOverlayImage(CKeloProjectItemImpl* item, int index);

  // File services (project_file.cpp).
  bool SaveProjectFile(const pathname& file, const char16_t* name);
  bool LoadProjectFile(const pathname& file, bool& cancelled);
  bool ImportProject(intrusive_ptr<CKeloProjectImpl>& source);

  // Path operations.
  static void NormalizePath(pathname& path);
  static void DataFolderFromFileName(pathname& out, const pathname& file);
  static bool SelectProjectFolder(pathname& path);
  const intrusive_ptr<shared_pathname_impl>& WorkDataFolder(bool doNotCreate);

  // Item overrides.
  bool OnCmdMsg(unsigned id, int code, void* extra) override;
  void OnPropAfterEdit(const CKeloPropertyExchange& px) override;
  bool OnPropValidate(const CKeloPropertyExchange& px) override;
  bool AutoExpandTree() const override { return true; }
  bool HasImportState() const override { return false; }

  virtual void CloseProject();
  virtual void OnAfterSaveProject() {}
  virtual bool OnQuerySaveProject(const pathname& file);
  virtual void OnProjectItemRemoved(CKeloProjectItemImpl* item);
  virtual void OnBeforeImportProject() {}
  virtual void OnAfterImportProject() {}
  virtual void OnBeforeSaveActiveProject() {}
  virtual void OnAfterLoadActiveProject() {}
  virtual void OnAfterNewActiveProject() {}
  virtual void OnAfterCreateProject() {}
  virtual int DefaultFolderCloseImage() const { return -1; }
  virtual int DefaultFolderOpenImage() const { return -1; }
  virtual bool HasProjectFolder() const { return true; }
  virtual bool IsModified() const { return m_modified; }
  virtual bool UpdateOverlayImage(CKeloProjectItemImpl* item);
  virtual int GetDisabledOverlayImage() const { return 0; }
  virtual bool CanDefineItems() const;
  virtual bool CanDeleteItems() const;
  virtual bool CanSaveProject() const;
  virtual bool CanStartHandler() const { return true; }
  virtual bool LoadXmlDocument(dom::document& doc, const pathname& file);
  virtual bool SaveXmlDocument(dom::document& doc, const pathname& file);
  virtual bool SaveAsNeeded() const { return false; }
  // The handler manager whose active handler limits edits; none: no limit.
  virtual handler_manager* HandlerMgr() const { return nullptr; }
  // Moves the 3-D view to show the range; false when there is no view.
  virtual bool ShowRange(const latlon_range& range);
  // The main frame's modified mark and document name follow the project.
  virtual void UpdateFrameModifiedMark() {}
  virtual void SetFrameDocumentName(const CKeloString& /*name*/) {}

 protected:
  void SetFileName(const pathname& file);
  virtual void OnProjectNameChanged();
  virtual const char16_t* ProjectEncoding() const { return u"UTF-8"; }
  virtual const char16_t* WorkDataFolderPrefix() const { return nullptr; }
  virtual void OnAfterLoadXmlDocument(dom::document& /*doc*/, pathname& /*file*/) {}

 private:
  struct SetFileNameData {
    pathname file;
    pathname folder;
    intrusive_ptr<shared_pathname_impl> dataFolder;
  };
  static void SetupSetFileName(const pathname& file, SetFileNameData& data);
  void CommitSetFileName(SetFileNameData& data);
  bool CreateWorkDataFolder();
  void SetModifiedInternal(bool modified);

  CKeloPropertyPathname m_fileName;
  CKeloModule* m_module;
  CKeloTreeCtrl* m_tree = nullptr;
  CKeloPropertyCtrl* m_propCtrl = nullptr;
  CKeloProjectDataMgr m_dataMgr;
  pathname m_projectFolder;
  intrusive_ptr<shared_pathname_impl> m_dataFolder;
  intrusive_ptr<shared_pathname_impl> m_workDataFolder;
  bool m_modified = false;
  bool m_importing = false;
  std::int32_t m_flags;
  CKeloProjectImpl* m_destination = nullptr;
  const pathname* m_savingProjectFolder = nullptr;
};

// Default names of new projects: the base text, then the base text with
// 2, 3, ... in parentheses.
class KELOVIEW_API CKeloProjectSequence {
 public:
  CKeloString GenerateName();

 private:
  std::int32_t m_count = 0;
};

}  // namespace Kelo
