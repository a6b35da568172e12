#pragma once
// Kelo::CKeloModule: the base of every UI module (the built-in UI manager,
// the project module, plug-ins). A module has a name, an id from its
// manager, its own writable configuration and its read-only defaults, and
// declares its commands, control ids and command images in tables. All
// else it does through the hooks below, which the manager calls over every
// module; the defaults let a module override only what it needs.
#include <cstdint>
#include <memory>
#include <vector>

#include "kernel/data/view3d.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/value_types.h"
#include "kernel/xml/configuration.h"
#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"

class wxImageList;

namespace kwin {
class CBasePane;
class CCmdUI;
class CMenu;
struct WINDOWPOS;
struct TREEITEM;
}  // namespace kwin

namespace Kelo {

class CKeloFrameWnd;
class CKeloModuleMgr;
class CKeloPropertySheet;
class CKeloUIManager;
class image_buffer;
class resource_mgr;

// One declared command: where its id goes (-1 when the module filters it
// out), its name (empty: an id with no name of its own, after a named one)
// and the class of the tool-bar item standing for it (or null). A table
// ends at the row whose id address is null.
struct KeloCommandNameDef {
  unsigned* id;
  const char16_t* name;
  const char16_t* itemClass;
};

class KELOVIEW_API CKeloModule {
 public:
  // One command image: image index 0x10000 and above carries an overlay
  // image in its high 16 bits; a negative index ends the table; command 0
  // skips the row.
  struct CommandImageDef {
    unsigned command;
    int image;
    int toolBarImage;
  };
  struct CDefaultImageData {
    const void* instance = nullptr;
    int bitmap = -1;
    const std::int32_t (*copies)[2] = nullptr;
    unsigned copyCount = 0;
  };

  CKeloModule(const CKeloString& name, CKeloModuleMgr& mgr, const void* instance = nullptr);
  // A module without a name of its own (panes and tests).
  explicit CKeloModule(CKeloModuleMgr& mgr);
  virtual ~CKeloModule();
  CKeloModule(const CKeloModule&) = delete;
  CKeloModule& operator=(const CKeloModule&) = delete;

  const CKeloString& name() const { return m_name; }
  CKeloModuleMgr& mgr() const { return m_mgr; }
  CKeloModuleMgr& GetModuleMgr() const { return m_mgr; }
  CKeloFrameWnd* frame() const;
  // The built-in UI manager module; null before the manager made it.
  CKeloUIManager* ui_mgr() const;
  // 16 x 15 pictures from GetDefaultImageData, filled by OnCreate.
  wxImageList& default_image_list() const { return *m_images; }
  unsigned module_id() const { return m_moduleId; }
  const void* resource_handle() const { return m_instance; }
  unsigned new_pane_id();
  unsigned new_control_id();

  std::uint64_t allocate_timer();
  std::uint64_t set_timer(unsigned interval_ms);
  bool kill_timer(std::uint64_t id);
  bool pause_timer(std::uint64_t id);
  bool restart_timer(std::uint64_t id, unsigned interval_ms);

  xml::CConfiguration& moduleConfig() { return m_moduleConfig; }
  const xml::CConfiguration& moduleConfig() const { return m_moduleConfig; }
  xml::CConfiguration& defaultModuleConfig() { return m_defaultModuleConfig; }
  const xml::CConfiguration& defaultModuleConfig() const { return m_defaultModuleConfig; }

  // Any thread: queues a message to this module (see the manager).
  bool PostModuleMessage(unsigned msg, std::uint64_t wParam, std::int64_t lParam);
  void AddShortcutKey(std::uint8_t fVirt, std::uint16_t key, std::uint16_t command);

  // Hooks, in the order the manager's life cycle meets them.
  virtual void OnLoadModule();
  virtual bool OnPreCreate() { return true; }
  // Fills the default image list through the UI manager.
  virtual bool OnCreate();
  // Registers the pictures of the command image table for tool bars and
  // menus.
  virtual bool OnInitToolBarImages();
  virtual bool OnPostCreate(int pass) {
    (void)pass;
    return true;
  }
  virtual bool ProcessCommandLine(std::vector<CKeloString>& args) {
    (void)args;
    return true;
  }
  virtual bool OnDropFiles(std::vector<CKeloString>& paths) {
    (void)paths;
    return true;
  }
  virtual bool OnViewContextMenu(view3d_pane_id pane, point2i point) {
    (void)pane, (void)point;
    return false;
  }
  virtual void OnPreDestroy() {}
  virtual bool OnDestroy();
  virtual void OnExitInstance();
  virtual void OnBeforeDelete() {}
  virtual bool OnTimer(std::uint64_t id) {
    (void)id;
    return false;
  }
  virtual void OnInitMenuPopup(kwin::CMenu* menu, unsigned index, int sysMenu) { (void)menu, (void)index, (void)sysMenu; }
  virtual void OnPreCommand() {}
  virtual void OnIdleUpdateCmdUI() {}
  virtual bool OnQueryTerminate() { return true; }
  virtual int OnQueryItemImageIndex(unsigned command) const;
  virtual void OnSysColorChange() { OnInitToolBarImages(); }
  virtual void OnEnable(bool enable) { (void)enable; }
  virtual void OnZScaleChanged(view3d_pane_id pane, int scale) { (void)pane, (void)scale; }
  virtual void OnModuleMessage(unsigned msg, std::uint64_t wParam, std::int64_t lParam) {
    (void)msg, (void)wParam, (void)lParam;
  }
  virtual bool OnDdeExecute(const CKeloString& command, const std::vector<CKeloString>& args) {
    (void)command, (void)args;
    return false;
  }
  virtual std::int64_t OnRegisteredMessage(unsigned msg, std::uint64_t wParam, std::int64_t lParam, bool& handled) {
    (void)msg, (void)wParam, (void)lParam;
    handled = false;
    return 0;
  }
  virtual bool GetMessageString(unsigned command, CKeloString& text) const {
    (void)command, (void)text;
    return false;
  }
  virtual bool FilterRegisteringCommand(const KeloCommandNameDef& row) const {
    (void)row;
    return true;
  }
  virtual CDefaultImageData GetDefaultImageData() const { return {}; }
  virtual bool IsCommandInhibited(unsigned command) const {
    (void)command;
    return false;
  }
  // The module's resource texts; the UI library's own by default.
  virtual const resource_mgr* get_resource_mgr() const;
  // The tree item of the page added, null when none.
  virtual kwin::TREEITEM* OnAddConfigPages(CKeloPropertySheet& sheet, kwin::TREEITEM* parent) const {
    (void)sheet, (void)parent;
    return nullptr;
  }
  // Fills a 32-bit picture with alpha for the splash window; none here.
  virtual bool get_splash_image(image_buffer& image);
  virtual void OnViewSize(unsigned type, int width, int height) { (void)type, (void)width, (void)height; }
  virtual void OnGetMinMaxInfo(kwin::MINMAXINFO* info) { (void)info; }
  virtual bool allow_toolbar(kwin::CBasePane* bar, const CKeloString& name) const {
    (void)bar, (void)name;
    return true;
  }
  virtual void OnKeyDown(unsigned key, unsigned repeat, unsigned flags, bool& handled) {
    (void)key, (void)repeat, (void)flags, (void)handled;
  }
  virtual void OnKeyUp(unsigned key, unsigned repeat, unsigned flags, bool& handled) {
    (void)key, (void)repeat, (void)flags, (void)handled;
  }
  virtual void OnSysKeyDown(unsigned key, unsigned repeat, unsigned flags, bool& handled) {
    (void)key, (void)repeat, (void)flags, (void)handled;
  }
  virtual void OnSysKeyUp(unsigned key, unsigned repeat, unsigned flags, bool& handled) {
    (void)key, (void)repeat, (void)flags, (void)handled;
  }
  virtual int DoMessageBox(const char16_t* text, unsigned type, unsigned helpId, bool& handled) {
    (void)text, (void)type, (void)helpId, (void)handled;
    return 0;
  }
  virtual void OnFrameWindowPosChanged(kwin::WINDOWPOS* pos) { (void)pos; }
  // Routes a menu or tool-bar command; true when this module handled it.
  virtual bool OnCmdMsg(unsigned id, int code) {
    (void)id, (void)code;
    return false;
  }
  // A notification of the control a tool bar hosts for the command; true
  // when this module answered it, with the answer in result.
  virtual bool OnCmdNotify(unsigned id, kwin::NMHDR* header, kwin::LRESULT& result) {
    (void)id, (void)header, (void)result;
    return false;
  }
  // Gives the state of a command's item (enabled, checked); true when this
  // module answered for it.
  virtual bool OnUpdateCmdUI(kwin::CCmdUI& ui) {
    (void)ui;
    return false;
  }
  virtual const KeloCommandNameDef* GetCommandNameDef() const;
  virtual unsigned* const* GetControlIds() const;
  virtual CommandImageDef* GetCommandImageDef() const;
  virtual CommandImageDef* GetPopupImageDef() const;

 private:
  void load_configurations();
  bool load_default_image();

  CKeloString m_name;
  CKeloModuleMgr& m_mgr;
  const void* m_instance;
  unsigned m_moduleId;
  xml::CConfiguration m_moduleConfig;
  xml::CConfiguration m_defaultModuleConfig;
  std::unique_ptr<wxImageList> m_images;
};

}  // namespace Kelo
