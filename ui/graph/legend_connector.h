#pragma once
// Kelo::CKeloLegendConnectorImpl links a module's legend property value, the
// multi-legend control that shows it and the module's notify receiver.
// Kelo::CKeloLegendConnectorSinkImpl is what the module holds: it makes the
// connector and takes it out of its control when the module goes.
#include <list>

#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/kelo_string.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloPropertyLegendValue;
class CKeloLegendSettingDialog;
class CKeloMultiLegendCtrl;

// The module's side: told when the user changes, edits or clicks a legend.
class IKeloPropertyLegendNotify {
 public:
  virtual void OnChangeActive(CKeloPropertyLegendValue& value) = 0;
  // Before the setting dialog shows; false cancels it.
  virtual bool OnBeginSetting(CKeloPropertyLegendValue& value, CKeloLegendSettingDialog& dialog) = 0;
  virtual void OnChangeLegend(CKeloPropertyLegendValue& value) = 0;
  virtual void OnClicked(CKeloPropertyLegendValue& value) = 0;

 protected:
  ~IKeloPropertyLegendNotify() = default;
};

class KELOVIEW_API CKeloLegendConnectorImpl : public reference_counter_impl<CKeloLegendConnectorImpl> {
 public:
  using group = std::list<intrusive_ptr<CKeloLegendConnectorImpl>>;

  CKeloLegendConnectorImpl(IKeloPropertyLegendNotify* notify, const CKeloString& name,
                           CKeloPropertyLegendValue* value);
  virtual ~CKeloLegendConnectorImpl();

  CKeloPropertyLegendValue* value() const { return m_value; }
  const CKeloString& name() const { return m_name; }
  CKeloMultiLegendCtrl* control() const { return m_control; }
  IKeloPropertyLegendNotify* notify() const { return m_notify; }

  void set_control(CKeloMultiLegendCtrl* control) { m_control = control; }
  void reset_control() { m_control = nullptr; }
  void disable_setting() { m_settingDisabled = true; }
  bool is_disable_setting() const { return m_settingDisabled; }
  void no_pattern_button(bool on) { m_noPatternButton = on; }
  bool has_pattern_button() const { return !m_noPatternButton; }

  void notify_change_active();
  void clicked();
  void set_active(size_t n);
  void set_name(const CKeloString& name);
  // Opens the setting dialog; OK copies the edited legend to every other
  // connector of the group (may be null) and notifies each.
  void setting(group* members);

 private:
  CKeloPropertyLegendValue* m_value;
  CKeloString m_name;
  CKeloMultiLegendCtrl* m_control = nullptr;
  IKeloPropertyLegendNotify* m_notify;
  bool m_settingDisabled = false;
  bool m_noPatternButton = false;
};

using legend_connector_ptr = intrusive_ptr<CKeloLegendConnectorImpl>;

class KELOVIEW_API CKeloLegendConnectorSinkImpl : public reference_counter_impl<CKeloLegendConnectorSinkImpl> {
 public:
  CKeloLegendConnectorSinkImpl(IKeloPropertyLegendNotify* notify, const CKeloString& name,
                               CKeloPropertyLegendValue* value);
  // Takes the connector out of the control that shows it.
  virtual ~CKeloLegendConnectorSinkImpl();
  CKeloLegendConnectorSinkImpl(const CKeloLegendConnectorSinkImpl&) = delete;
  CKeloLegendConnectorSinkImpl& operator=(const CKeloLegendConnectorSinkImpl&) = delete;

  legend_connector_ptr connector() const { return m_connector; }
  void setting() { m_connector->setting(nullptr); }
  void disable_setting() { m_connector->disable_setting(); }
  void set_active(size_t n) { m_connector->set_active(n); }
  void set_name(const CKeloString& name) { m_connector->set_name(name); }

 private:
  legend_connector_ptr m_connector;
};

}  // namespace Kelo
