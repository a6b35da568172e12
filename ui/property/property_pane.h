#pragma once
// Kelo::CKeloPropertyPane: a docking pane filled with one property grid. The
// UI manager's shared property pane is one; the frame lays it out in the
// second group of its side.
#include <string>

#include "ui/controls/kelo_pane.h"
#include "ui/keloview_export.h"
#include "ui/property/property_ctrl.h"

namespace Kelo {

class KELOVIEW_API CKeloPropertyPane : public CKeloDockablePane {
 public:
  explicit CKeloPropertyPane(CKeloModule& module);
  ~CKeloPropertyPane() override;

  // Keeps the grid's id, then makes the pane (whose creation makes the grid).
  bool Create(const std::u16string& caption, const kwin::RECT& rect, int ctrlId,
              kwin::DWORD style = kwin::AFX_DEFAULT_PANE_STYLE, kwin::DWORD extraStyle = 0, bool hasGripper = true,
              kwin::DWORD tabbedStyle = kwin::AFX_CBRS_REGULAR_TABS,
              kwin::DWORD controlBarStyle = kwin::AFX_DEFAULT_DOCKING_PANE_STYLE);

  CKeloPropertyCtrl& prop_ctrl() { return m_grid; }
  const CKeloPropertyCtrl& prop_ctrl() const { return m_grid; }
  // -1 until Create.
  int ctrl_id() const { return m_ctrlId; }
  PaneLayoutInfo LayoutInfo() override { return PANE_LAYOUT_SECOND_GROUP; }

 protected:
  bool OnCreate() override;
  void OnSize(const kwin::SIZE& size) override;

 private:
  CKeloPropertyCtrl m_grid;
  int m_ctrlId = -1;
};

}  // namespace Kelo
