#pragma once
// Kelo::CKeloGenericGraphPane: a docking pane of the main frame that shows one
// graph beside a property grid, with a print button and an optional custom
// button under them. Graph-showing output panes derive from it; their
// settings live in an item derived from CKeloGenericGraphPropertyImpl.
#include <cstdint>
#include <list>

#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/xml/resource_mgr.h"
#include "platform/ui/image_list.h"
#include "platform/ui/window.h"
#include "ui/controls/kelo_pane.h"
#include "ui/controls/kelo_pane_dialog.h"
#include "ui/graph/generic_graph_layout.h"
#include "ui/graph/graph_ctrl.h"
#include "ui/keloview_export.h"
#include "ui/property/property_ctrl.h"
#include "ui/property/property_item.h"

class wxMouseEvent;
class wxSetCursorEvent;

namespace Kelo {

class CKeloGenericGraphPane;
class CKeloPrintDC;

// The item shown in the pane's grid; the pane stores itself into it.
class KELOVIEW_API CKeloGenericGraphPropertyImpl : public CKeloPropertyItemImpl {
 public:
  CKeloGenericGraphPropertyImpl() : CKeloPropertyItemImpl(CKeloString()) {}
  ~CKeloGenericGraphPropertyImpl() override;
  static const char16_t* XmlTagName() { return u"GenericGraphProperty"; }
  const char16_t* TagName() const override { return XmlTagName(); }
  // Called once the pane has finished its delayed initialisation.
  virtual void OnInit() {}

 protected:
  friend class CKeloGenericGraphPane;
  void set_pane(CKeloGenericGraphPane* pane) { m_pane = pane; }
  CKeloGenericGraphPane* pane() { return m_pane; }
  const CKeloGenericGraphPane* pane() const { return m_pane; }

 private:
  CKeloGenericGraphPane* m_pane = nullptr;
};

// The pane's graph: its hooks reach the pane (the zoom hook stays here).
class KELOVIEW_API CKeloGenericGraphCtrl : public CKeloGraphCtrl {
 public:
  CKeloGenericGraphCtrl(CKeloGenericGraphPane* pane, CKeloMemDC* shared) : CKeloGraphCtrl(shared), m_pane(pane) {}
  void OnChangeScrollPos(gobject_axis& axis) override;
  void OnClick(kwin::UINT flags, kwin::POINT point) override;
  void OnDisplayToolTip(graph_tooltip_info& info) override;
  void OnSelectedChanged(gobject_graph& graph) override;

 private:
  CKeloGenericGraphPane* m_pane;
};

// Prints the graph on one page of the printer: the page's printable size
// at its resolution, the title on top. False when a step of the job
// failed (the print context keeps the error text for the user).
KELOVIEW_API bool print_graph_page(CKeloGraphCtrl& graph, CKeloPrintDC& dc, const CKeloString& document,
                                   const CKeloString& title);

class KELOVIEW_API CKeloGenericGraphPane : public CKeloPaneDialog, public IKeloOutputPane {
 public:
  enum : unsigned { IDD = 2009, IDC_GRAPH = 3119, IDC_PRINT = 3121, IDC_GRID = 3122, IDC_CUSTOM = 3123 };
  // The pane's own message, posted to itself to finish the initialisation
  // once the window is shown.
  static constexpr kwin::UINT WM_DELAYED_INIT = 0xA70F;

  struct ControlIds {
    unsigned graph = IDC_GRAPH, grid = IDC_GRID, print = IDC_PRINT, custom = IDC_CUSTOM;
  };

  CKeloGenericGraphPane(CKeloModule& module, const intrusive_ptr<CKeloPropertyItemImpl>& item);
  ~CKeloGenericGraphPane() override;

  CKeloGenericGraphCtrl& GraphCtrl() { return m_graph; }
  const CKeloGenericGraphCtrl& GraphCtrl() const { return m_graph; }
  CKeloPropertyCtrl& PropertyCtrl() { return m_grid; }
  CKeloPropertyItemImpl* Item() const { return m_item.get(); }
  const ControlIds& Ids() const { return m_ids; }

  // A template of the caller's with its own control ids (an id of 0: that
  // control is absent); before Create.
  void SetTemplate(const void* module, unsigned template_id, const ControlIds& ids, const resource_mgr* texts);
  // A splitter between two side-by-side controls, placed when the pane is laid out.
  void AddVerticalSplit(unsigned left_id, unsigned right_id, int min_left, int min_right);
  const std::list<vertical_split_info>& Splits() const { return m_splits; }

  // Makes the pane with the small icon of an image list's entry.
  virtual bool Create(const wchar_t* caption, const kwin::CImageList& images, int image);
  // Makes the pane in the main frame (not yet registered as an output pane).
  virtual bool Create(const wchar_t* caption);
  // The custom button's caption; empty hides the button.
  virtual CKeloString CustomButtonCaption() { return CKeloString(); }
  virtual void OnChangeScrollPos(gobject_axis&) {}
  virtual void OnGraphClicked(kwin::UINT, kwin::POINT) {}
  virtual void OnDisplayToolTip(graph_tooltip_info&) {}
  virtual void OnSelectedChanged(gobject_graph&) {}
  virtual void OnCustomButton() {}

  // Prints the graph after the print dialog (A4 landscape when the
  // application has no printer settings yet).
  void Print();

  // IKeloPane and IKeloOutputPane.
  PaneLayoutInfo LayoutInfo() override { return 2; }
  kwin::CDockablePane* GetPane() override { return this; }
  bool IsEnabledLayout() const override { return true; }
  bool IsEnabledAttachToTabWnd() const override { return true; }
  bool ShowInToolBarDialog() const override { return true; }
  void OnPaneActivate() override {}
  // Unregisters the pane and deletes it once its window is gone.
  void PostNcDestroy() override;
  bool QueryClosePane() override { return true; }
  void OnUpdateCmdUI(kwin::CWnd* frame, bool disableIfNoHandler) override;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(kwin::CDataExchange* dx) override;
  const CKeloLayoutMgr::LayoutInfo& GetLayoutInfo() const override;
  kwin::LRESULT DialogProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  virtual bool OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam);
  // The delayed part of the initialisation.
  virtual void OnDelayedInit();

 private:
  void layout_custom_button();
  void init_splits();
  void on_mouse(wxMouseEvent& e);
  void on_set_cursor(wxSetCursorEvent& e);

  CKeloGenericGraphCtrl m_graph;
  CKeloPropertyCtrl m_grid;
  intrusive_ptr<CKeloPropertyItemImpl> m_item;
  kwin::CWnd m_print;
  kwin::CWnd m_custom;
  std::list<vertical_split_info> m_splits;
  const void* m_template_module = nullptr;
  unsigned m_template_id = unsigned(-1);
  const resource_mgr* m_template_texts = nullptr;
  vertical_split_info* m_dragging = nullptr;
  ControlIds m_ids;
};

}  // namespace Kelo
