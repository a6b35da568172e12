#pragma once
// One configuration page per layer of the layer manager: the layer's style
// entries in a layer list, handed back to the manager when the dialog
// applies; cancelling discards the edits.
#include <cstdint>
#include <vector>

#include "kernel/data/layer.h"
#include "ui/controls/layer_list_ctrl.h"
#include "ui/framework/property_page.h"

namespace Kelo {
class layer_manager_impl;
}

namespace std_plugin {

class CStdModule;

class StdLayerPropertyPage : public Kelo::CKeloPropertyPage, public Kelo::IKeloLayerListCtrlEvent {
 public:
  // The manager (not owned) outlives the page.
  StdLayerPropertyPage(CStdModule* module, Kelo::layer_manager_impl* layers, std::uint32_t index);
  ~StdLayerPropertyPage() override;

  CKeloString GetPageCaption() const override { return m_title; }
  unsigned GetDialogTemplateId() const override;
  const Kelo::resource_mgr* GetResourceMgr() const override;
  void OnApply() override;
  void OnSetActive() override;

  void OnItemsModified(kwin::UINT controlId, bool modified) override;
  void OnSelectionChanged(kwin::UINT controlId) override;

  std::uint32_t index() const { return m_index; }
  std::vector<Kelo::layer_entry>& entries() { return m_entries; }
  Kelo::CKeloLayerListCtrl& list() { return m_list; }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(kwin::CDataExchange* dx) override;
  const Kelo::CKeloLayoutMgr::LayoutInfo& GetLayoutInfo() const override;

 private:
  void ShowSelectedRange();

  Kelo::layer_manager_impl* m_layers;
  std::vector<Kelo::layer_entry> m_entries;
  std::uint32_t m_index;
  CKeloString m_title;
  Kelo::CKeloLayerListCtrl m_list{this};
};

}  // namespace std_plugin
