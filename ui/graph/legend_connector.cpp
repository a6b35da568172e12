/*
 * Passes changes of a legend value on to the control that shows it and to the module's receiver.
 * The value, the control and the receiver are plain pointers that the connector does not own, and
 * each is checked before use. The sink creates the connector and detaches it from its control on
 * destruction.
 */
#include "ui/graph/legend_connector.h"

#include "platform/ui/win_types.h"
#include "ui/graph/legend_setting_dialog.h"
#include "ui/graph/multi_legend_ctrl.h"
#include "ui/property/property_value_typed.h"

namespace Kelo {

CKeloLegendConnectorImpl::CKeloLegendConnectorImpl(IKeloPropertyLegendNotify* notify, const CKeloString& name,
                                                   CKeloPropertyLegendValue* value)
    : m_value(value), m_name(name), m_notify(notify) {}

CKeloLegendConnectorImpl::~CKeloLegendConnectorImpl() = default;

void CKeloLegendConnectorImpl::notify_change_active() {
  if (m_notify && m_value) m_notify->OnChangeActive(*m_value);
}

void CKeloLegendConnectorImpl::clicked() {
  if (m_notify && m_value) m_notify->OnClicked(*m_value);
}

void CKeloLegendConnectorImpl::set_active(size_t n) {
  // Choosing the active entry again does nothing, so the receiver hears only of real changes.
  if (!m_value || n == (*m_value)->get_active()) return;
  (*m_value)->set_active(n);
  if (m_control) m_control->refresh_item(this);
  notify_change_active();
}

void CKeloLegendConnectorImpl::set_name(const CKeloString& name) {
  m_name = name;
  if (m_control) m_control->refresh_item(this);
}

void CKeloLegendConnectorImpl::setting(group* members) {
  if (m_settingDisabled || !m_value) return;
  CKeloLegendSettingDialog dialog(*m_value);
  // The dialog exists before this call so that the receiver can adjust it or refuse.
  if (m_notify && !m_notify->OnBeginSetting(*m_value, dialog)) return;
  if (dialog.DoModal() != kwin::IDOK) return;
  if (m_notify) m_notify->OnChangeLegend(*m_value);
  if (members) {
    for (const legend_connector_ptr& other : *members) {
      // The edited connector is in the group as well and has already been notified; those without
      // a value are passed over.
      if (other.get() == this || !other->m_value) continue;
      (*m_value)->copy_to(**other->m_value);
      if (other->m_notify) other->m_notify->OnChangeLegend(*other->m_value);
    }
  }
  if (m_control) m_control->refresh_item(this);
}

CKeloLegendConnectorSinkImpl::CKeloLegendConnectorSinkImpl(IKeloPropertyLegendNotify* notify,
                                                           const CKeloString& name, CKeloPropertyLegendValue* value)
    : m_connector(new CKeloLegendConnectorImpl(notify, name, value)) {}

CKeloLegendConnectorSinkImpl::~CKeloLegendConnectorSinkImpl() {
  // Others may still hold references to the connector, so it has to be taken out of the control
  // explicitly.
  if (CKeloMultiLegendCtrl* control = m_connector->control()) control->remove_legend(m_connector.get());
}

}  // namespace Kelo
