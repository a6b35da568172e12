// The layer pages.
#include "plugins/std/std_layer_page.h"

#include "kernel/data/layer_manager.h"
#include "platform/ui/data_exchange.h"
#include "plugins/std/std_module.h"
#include "plugins/std/std_page_layout.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"

namespace std_plugin {

using namespace Kelo;

// The title is copied once, here. Without a manager, or for a layer without a name, it stays
// empty.
StdLayerPropertyPage::StdLayerPropertyPage(CStdModule* module, layer_manager_impl* layers, std::uint32_t index)
    : CKeloPropertyPage(module), m_layers(layers), m_index(index) {
  if (const char16_t* name = layers ? layers->get_layer_name(int(index)) : nullptr) m_title = name;
}

StdLayerPropertyPage::~StdLayerPropertyPage() = default;

unsigned StdLayerPropertyPage::GetDialogTemplateId() const { return dialog::layerPropertyPage; }

const resource_mgr* StdLayerPropertyPage::GetResourceMgr() const { return &resources(); }

const CKeloLayoutMgr::LayoutInfo& StdLayerPropertyPage::GetLayoutInfo() const {
  return list_page_layout(CKeloDialog::GetLayoutInfo());
}

void StdLayerPropertyPage::DoDataExchange(kwin::CDataExchange*) {
  // The exchange runs in both directions and more than once, so the list is attached only if it
  // has no window yet. The entries themselves do not pass through here.
  if (!m_list.GetWxWindow()) m_list.SubclassDlgItem(int(control::list), *this);
}

bool StdLayerPropertyPage::OnInitDialog() {
  CKeloPropertyPage::OnInitDialog();
  m_entries.clear();
  if (m_layers) m_layers->get_layer_data(int(m_index), m_entries);
  m_list.SetupColumns();
  // The list receives a pointer to m_entries, so the vector is filled first and must live as long
  // as the list uses it. The manager's own data stays untouched until OnApply.
  m_list.SetLayerEntries(&m_entries);
  return true;
}

void StdLayerPropertyPage::OnApply() {
  // Hands back the whole set of entries, changed or not.
  if (m_layers) m_layers->set_layer_data(int(m_index), m_entries);
}

void StdLayerPropertyPage::ShowSelectedRange() { SetStatusText(CKeloString(m_list.GetSelectedRangeString(false).c_str())); }

void StdLayerPropertyPage::OnSetActive() {
  CKeloPropertyPage::OnSetActive();
  // Puts this page's range in the status text as soon as it becomes active, without waiting for a
  // selection change.
  ShowSelectedRange();
}

void StdLayerPropertyPage::OnItemsModified(kwin::UINT, bool modified) { SetModified(modified); }

void StdLayerPropertyPage::OnSelectionChanged(kwin::UINT) { ShowSelectedRange(); }

}  // namespace std_plugin
