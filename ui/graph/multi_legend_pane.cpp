/*
 * Passes legend requests on to the pane's legend control and keeps the connectors' back pointers
 * in step with it: a pointer is set once the control has taken the connector, and reset on removal
 * and when the pane is destroyed. The control's window is made in OnCreate with no area and is
 * stretched over the pane by OnSize.
 */
#include "ui/graph/multi_legend_pane.h"

#include <wx/window.h>

#include "platform/ui/window_ops.h"
#include "ui/base/control_ids.h"
#include "ui/base/keloview_resources.h"

using namespace kwin;

namespace Kelo {

CKeloMultiLegendPane::~CKeloMultiLegendPane() {
  // Connectors outlive the pane in their sinks: they must not point here.
  for (const auto& item : m_ctrl.items())
    for (const legend_connector_ptr& c : item.connectors) c->reset_control();
}

CKeloString CKeloMultiLegendPane::pane_caption() const {
  return keloview_resources().getString(keloview_text::legendPaneCaption);
}

bool CKeloMultiLegendPane::AddLegend(CKeloLegendConnectorImpl* connector, bool show, bool immediately) {
  // A refused connector leaves here without a pointer to this control.
  if (!m_ctrl.add_legend(connector, show, immediately)) return false;
  connector->set_control(&m_ctrl);
  return true;
}

bool CKeloMultiLegendPane::RemoveLegend(CKeloLegendConnectorImpl* connector) {
  if (!connector) return false;
  // Held: the control may hold the last reference.
  const legend_connector_ptr keep(connector);
  m_ctrl.remove_legend(connector);
  connector->reset_control();
  return true;
}

bool CKeloMultiLegendPane::ShowLegend(CKeloLegendConnectorImpl* connector, bool show) {
  return m_ctrl.show_legend(connector, show);
}

int CKeloMultiLegendPane::GetLegendCount() const {
  int count = 0;
  // An item can hold several connectors: two items with 2 and 1 connectors count as 3.
  for (const auto& item : m_ctrl.items()) count += int(item.connectors.size());
  return count;
}

void CKeloMultiLegendPane::set_redraw() { m_ctrl.refresh(); }

void CKeloMultiLegendPane::RedrawLegendCtrl() {
  // Unlike set_redraw, does nothing while the control has no window or has its redrawing switched
  // off.
  if (m_ctrl.GetSafeHwnd() && m_ctrl.redraw_enabled()) m_ctrl.refresh();
}

bool CKeloMultiLegendPane::OnCreate() {
  return m_ctrl.create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER, RECT{0, 0, 0, 0}, GetSafeHwnd(),
                       unsigned(toolkit_id_of_control(legend_ctrl_id())));
}

void CKeloMultiLegendPane::OnSize(const SIZE& size) {
  if (wxWindow* w = m_ctrl.GetWxWindow()) w->SetSize(0, 0, size.cx, size.cy);
}

}  // namespace Kelo
