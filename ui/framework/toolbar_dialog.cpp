/*
 * Fills a check list from the module manager and writes the changed boxes back when the dialog
 * saves. A row carries its pane's pointer as item data: insertItem stores it and DoDataExchange
 * reads it back, so the panes have to outlive the dialog. DoDataExchange also attaches the list
 * control, which must happen before OnInitDialog can fill it.
 */
#include "ui/framework/toolbar_dialog.h"

#include "platform/ui/data_exchange.h"
#include "platform/ui/dockable_pane.h"
#include "platform/ui/window_class.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/kelo_pane.h"
#include "ui/framework/module_mgr.h"

namespace Kelo {

CKeloToolBarDialog::CKeloToolBarDialog(CKeloModuleMgr& modules, wxWindow* parent)
    : CKeloDialog(IDD, parent, false), m_modules(modules) {}

CKeloToolBarDialog::~CKeloToolBarDialog() = default;

std::intptr_t CKeloToolBarDialog::DoModal() {
  // Held until the modal loop ends, so the library's module state stays in force throughout.
  const kwin::module_state_scope library(keloview_module());
  return static_cast<std::intptr_t>(CKeloDialog::DoModal(&keloview_resources()));
}

bool CKeloToolBarDialog::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | kwin::LVS_EX_CHECKBOXES);
  if (m_list.GetColumnCount() == 0) {
    const kwin::RECT client = m_list.GetClientRect();
    m_list.InsertColumn(0, u"", kwin::LVCFMT_LEFT, client.right, 0);
  }
  for (IKeloPane* pane : m_modules.GetPanes())
    if (pane->ShowInToolBarDialog()) insertItem(pane->GetPane());
  for (kwin::CBasePane* bar : m_modules.GetToolBars()) insertItem(bar);
  return true;
}

void CKeloToolBarDialog::insertItem(kwin::CBasePane* pane) {
  if (!pane) return;
  const std::u16string text = pane->GetWindowText();
  // A pane without a title would give a blank row, so it is left out.
  if (text.empty()) return;
  const int index = m_list.InsertItem(m_list.GetItemCount(), text);
  if (index < 0) return;
  m_list.SetItemData(index, reinterpret_cast<std::uintptr_t>(pane));
  m_list.SetCheck(index, pane->IsVisible());
}

void CKeloToolBarDialog::DoDataExchange(kwin::CDataExchange* dx) {
  CKeloDialog::DoDataExchange(dx);
  if (!m_list.GetWxWindow()) m_list.SubclassDlgItem(list_id, *this);
  if (!dx->m_bSaveAndValidate) return;
  for (int i = 0; i < m_list.GetItemCount(); ++i) {
    auto* pane = reinterpret_cast<kwin::CBasePane*>(m_list.GetItemData(i));
    if (!pane) continue;
    const bool shown = m_list.GetCheck(i);
    // A box that still matches its pane causes no call; an unchecked box on a visible pane hides
    // it.
    if (shown != pane->IsVisible()) pane->ShowPane(shown, false, false);
  }
}

}  // namespace Kelo
