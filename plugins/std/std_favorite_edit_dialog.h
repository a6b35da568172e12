#pragma once
// The favourites' editing dialog: one tab per favourite, the shown
// favourite's name, position, altitude, heading, tilt, categories, DEM
// level and initial-location mark; tabs dragged onto each other swap their
// favourites. It works on a copy of the list that the caller takes on OK.
#include <array>

#include "kernel/data/dataset_manager.h"
#include "platform/ui/item_boxes.h"
#include "platform/ui/spin_ctrl.h"
#include "plugins/std/std_favorites.h"
#include "ui/controls/dms_input_ctrl.h"
#include "ui/controls/themed_tabs.h"

namespace std_plugin {

class CFavoriteEditDialog : public Kelo::CKeloThemedTabDialog {
 public:
  enum : unsigned { IDD = 3002, max_name = 25 };
  // datasets may be null (no category is listed then).
  CFavoriteEditDialog(CFavoriteList& list, Kelo::dataset_manager_interface* datasets, bool allowInitial,
                      wxWindow* parent = nullptr);

  CFavoriteList& List() { return m_list; }
  int Current() const { return m_current; }
  Kelo::CKeloThemedTabCtrl& Tabs() { return m_tabs; }
  const Kelo::CKeloDmsInputCtrl& Latitude() const { return m_lat; }
  const Kelo::CKeloDmsInputCtrl& Longitude() const { return m_lon; }
  // Selects a tab as a click does: the shown favourite is taken back first;
  // false when that was refused.
  bool SelectTab(int index);
  void DeleteCurrent();
  void SwapTabs(int from, int to);

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(kwin::CDataExchange* dx) override;
  bool OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  void FillCategories(unsigned comboId, const Kelo::dataset_ptr& dataset);
  void ShowCurrent();
  void UpdateLabels();
  void EnableFields(bool enable);
  int ComboValue(unsigned id) const;
  void SelectComboValue(unsigned id, int value);

  CFavoriteList& m_list;
  Kelo::dataset_manager_interface* m_datasets;
  bool m_allowInitial;
  int m_current = -1;
  Kelo::CKeloThemedTabCtrl m_tabs;
  Kelo::CKeloDmsInputCtrl m_lat, m_lon;
  std::array<kwin::CSpinButtonCtrl, 3> m_spins;
};

}  // namespace std_plugin
