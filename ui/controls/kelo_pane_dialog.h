#pragma once
// Kelo::CKeloPaneDialog: a docking pane whose window is a dialog made from a
// template (rewritten from the XML dialog resources when a resource manager
// is given). The dialog object inside receives the window's messages and
// passes initialisation, data exchange and layout to the pane.
#include <memory>
#include <string>

#include "kernel/xml/resource_mgr.h"
#include "platform/ui/data_exchange.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/controls/kelo_pane.h"

namespace Kelo {

class CKeloModule;

class KELOVIEW_API CKeloPaneDialog : public kwin::CPaneDialog, public IKeloPane {
 public:
  ~CKeloPaneDialog() override;
  CKeloModule& module() const { return m_module; }

  // Stores the template id, takes the next pane id, makes the pane in the
  // main frame and registers it there; 0 on failure, the frame's panes
  // unchanged. Only the low 16 bits of the id name the template.
  int Create(const resource_mgr* mgr, const wchar_t* title, unsigned templateId, bool hasGripper, kwin::DWORD style,
             kwin::DWORD extraStyle, kwin::DWORD tabbedStyle, kwin::DWORD controlBarStyle);
  int Create(const wchar_t* title, unsigned templateId, bool hasGripper, kwin::DWORD style, kwin::DWORD extraStyle,
             kwin::DWORD tabbedStyle, kwin::DWORD controlBarStyle) {
    return Create(nullptr, title, templateId, hasGripper, style, extraStyle, tabbedStyle, controlBarStyle);
  }
  unsigned GetDialogTemplateId() const { return m_templateId; }
  bool InitListColumns(resource_mgr& mgr, kwin::CListCtrl& list, int columnCount, bool scrollBar, int minWidth,
                       int firstColumn) const;
  bool InitMatrixColumns(resource_mgr& mgr, CKeloMatrixCtrl& matrix, int columnCount, bool scrollBar, int minWidth,
                         int firstColumn) const;
  // The pane's default size at the frame's client origin (screen
  // coordinates), recorded at creation.
  const kwin::RECT& InitialRect() const { return m_initialRect; }
  // Moves the controls of the layout table by an offset.
  void MoveLayout(const kwin::SIZE& size);
  // The dialog object over the pane's window.
  CKeloDialog& Dialog();

  kwin::CDockablePane* GetPane() override { return this; }
  void PostNcDestroy() override;
  void OnUpdateCmdUI(kwin::CWnd* frame, bool disableIfNoHandler) override;

  virtual const CKeloLayoutMgr::LayoutInfo& GetLayoutInfo() const;
  virtual bool OnInitDialog() { return true; }
  virtual void DoDataExchange(kwin::CDataExchange* dx) { (void)dx; }
  // Messages of the dialog window; the default is the dialog base's.
  virtual kwin::LRESULT DialogProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam);

 protected:
  CKeloPaneDialog(CKeloModule& module, bool layout);

 private:
  class content;
  friend class content;
  CKeloModule& m_module;
  std::unique_ptr<content> m_content;
  unsigned m_templateId = 0;
  kwin::RECT m_initialRect;
  bool m_registered = false;
};

}  // namespace Kelo
