#pragma once
// Kelo::CKeloMultiLegendPane: the docking pane that shows the legends the
// modules added, through its multi-legend control. The UI manager owns it
// and adds, removes and shows legends on the modules' behalf.
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/kelo_string.h"
#include "platform/ui/window.h"
#include "ui/controls/kelo_pane.h"
#include "ui/graph/legend_connector.h"
#include "ui/graph/multi_legend_ctrl.h"
#include "ui/keloview_export.h"

namespace Kelo {

using legend_source = intrusive_ptr<CKeloLegendConnectorImpl>;

class KELOVIEW_API CKeloMultiLegendPane : public CKeloDockablePane {
 public:
  explicit CKeloMultiLegendPane(CKeloModule& module) : CKeloDockablePane(module) {}
  ~CKeloMultiLegendPane() override;

  // The caption the pane is made with.
  virtual CKeloString pane_caption() const;
  // The legend control's window id, set before the pane is made.
  void set_legend_ctrl_id(unsigned id) { m_ctrlId = id; }
  unsigned legend_ctrl_id() const { return m_ctrlId; }
  // The legend control; no window before the pane is made.
  virtual kwin::CWnd& legend_ctrl() { return m_ctrl; }
  CKeloMultiLegendCtrl& control() { return m_ctrl; }

  // When the control takes the connector, the connector knows its control.
  virtual bool AddLegend(CKeloLegendConnectorImpl* connector, bool show, bool immediately);
  virtual bool RemoveLegend(CKeloLegendConnectorImpl* connector);
  virtual bool ShowLegend(CKeloLegendConnectorImpl* connector, bool show);
  // Every connector the control holds.
  virtual int GetLegendCount() const;
  // The next paint of the legend control lays the legends out again.
  virtual void set_redraw();
  void RedrawLegendCtrl();
  PaneLayoutInfo LayoutInfo() override { return 1; }

 protected:
  bool OnCreate() override;
  void OnSize(const kwin::SIZE& size) override;

 private:
  unsigned m_ctrlId = 0;
  CKeloMultiLegendCtrl m_ctrl;
};

}  // namespace Kelo
