#include "ui/graph/legend_setting_dialog.h"

#include <utility>

#include "platform/ui/win_types.h"

namespace Kelo {

namespace {

CKeloLegendSettingDialog::modal_runner& runner() {
  static CKeloLegendSettingDialog::modal_runner r;
  return r;
}

}  // namespace

CKeloLegendSettingDialog::CKeloLegendSettingDialog(CKeloPropertyLegendValue& value) : m_value(value) {}

CKeloLegendSettingDialog::~CKeloLegendSettingDialog() = default;

void CKeloLegendSettingDialog::set_field_name(KeloLegendValueType type, const CKeloString& name) {
  m_fieldNames.push_back({type, name});
}

void CKeloLegendSettingDialog::apply() { (*m_work).copy_to(*m_value); }

int CKeloLegendSettingDialog::DoModal() {
  (*m_value).copy_to(*m_work);
  const int result = runner() ? runner()(*this) : kwin::IDCANCEL;
  if (result == kwin::IDOK) apply();
  return result;
}

CKeloLegendSettingDialog::modal_runner CKeloLegendSettingDialog::set_modal_runner(modal_runner r) {
  return std::exchange(runner(), std::move(r));
}

}  // namespace Kelo
