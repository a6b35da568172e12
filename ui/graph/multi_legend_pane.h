#pragma once
// Kelo::CKeloMultiLegendPane: the docking pane that shows the legends of the
// layers, each reached through its connector. Here the operations the UI
// manager calls; the pane with its legend control comes with the legend
// editing, and until then the UI manager's pane factory gives a stand-in.
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/kelo_string.h"
#include "platform/ui/window.h"
#include "ui/controls/kelo_pane.h"
#include "ui/keloview_export.h"

namespace Kelo {

// What a legend source hands the pane: counted, shared with the source.
class KELOVIEW_API CKeloLegendConnectorImpl : public reference_counter_impl<CKeloLegendConnectorImpl> {
 public:
  virtual ~CKeloLegendConnectorImpl();
};

using legend_source = intrusive_ptr<CKeloLegendConnectorImpl>;

class KELOVIEW_API CKeloMultiLegendPane : public CKeloDockablePane {
 public:
  ~CKeloMultiLegendPane() override;

  // The caption the pane is made with.
  virtual CKeloString pane_caption() const = 0;
  // The legend control's window id, set before the pane is made.
  void set_legend_ctrl_id(unsigned id) { m_ctrlId = id; }
  unsigned legend_ctrl_id() const { return m_ctrlId; }
  // The legend control; no window before the pane is made.
  virtual kwin::CWnd& legend_ctrl() = 0;

  virtual bool AddLegend(CKeloLegendConnectorImpl* connector, bool expand, bool select) = 0;
  virtual bool RemoveLegend(CKeloLegendConnectorImpl* connector) = 0;
  virtual bool ShowLegend(CKeloLegendConnectorImpl* connector, bool show) = 0;
  virtual int GetLegendCount() const = 0;
  // The next paint of the legend control lays the legends out again.
  virtual void set_redraw() {}

 protected:
  explicit CKeloMultiLegendPane(CKeloModule& module) : CKeloDockablePane(module) {}

 private:
  unsigned m_ctrlId = 0;
};

}  // namespace Kelo
