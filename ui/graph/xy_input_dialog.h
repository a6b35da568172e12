#pragma once
// Kelo::CKeloGenericXYInputDialog: a modal dialog in which the user types a
// table of (x, y) pairs into a two-column grid and sees them as a graph
// beside it. The rows stay in x order, a repeated x is refused, and the
// table is imported from and exported to two-column CSV files. The caller
// describes the table through a CKeloGenericXYInputInfo (xy_table.h).
#include <cstdint>
#include <vector>

#include "kernel/xml/resource_mgr.h"
#include "ui/controls/grid_ctrl.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/graph/graph_ctrl.h"
#include "ui/graph/xy_table.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloGenericXYInputDialog : public CKeloDialog {
 public:
  enum : unsigned { IDD = 2023 };

  struct ControlIds {
    unsigned graph = 3119, grid = 3118, display_all = 3120, import = 3045, export_ = 3043, guidance = 3126;
  };

  CKeloGenericXYInputDialog(CKeloGenericXYInputInfo& info, wxWindow* parent);
  ~CKeloGenericXYInputDialog() override;

  using CKeloDialog::DoModal;
  // With the library's texts, or the custom template's.
  std::intptr_t DoModal() override;

  // The rows as the grid holds them (the empty row kept for input included).
  std::vector<xy_row> Rows() const;
  // The graph's points as the last update built them.
  std::vector<point_2<double>> GraphPoints() const;
  CKeloGraphCtrl& GraphCtrl() { return m_ctrl; }
  gobject_axis& XAxis() { return m_x; }
  gobject_axis& YAxis() { return m_y; }
  bool DisplayAll() const { return m_displayAll != 0; }

  // The import and export buttons' work once a file is chosen; false
  // (after telling the user, for an import) when it failed.
  bool ImportFrom(const CKeloString& path);
  bool ExportTo(const CKeloString& path);
  // Switches between showing all data and scrolling, as the check box does.
  void SetDisplayAll(bool all);

 protected:
  void SetTemplate(const void* module, unsigned template_id, const ControlIds& ids, const resource_mgr* texts);
  CKeloGridCtrl& GridCtrl() { return m_grid; }
  // After every graph update, with the number of points.
  virtual void UpdateButtons(std::size_t count) { (void)count; }

  void DoDataExchange(kwin::CDataExchange* dx) override;
  bool OnInitDialog() override;
  const CKeloLayoutMgr::LayoutInfo& GetLayoutInfo() const override;
  void PerformDelayExecution(int codes) override;
  bool OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  kwin::LRESULT on_end_label_edit(LV_GRID_DISPINFO& info);
  void update_values();
  void update_graph();
  void setup_x_axis_mode();
  void on_import();
  void on_export();
  const resource_mgr& texts() const;

  CKeloGenericXYInputInfo& m_info;
  gobject_axis m_x, m_y;
  gobject_graph m_graph;
  CKeloGraphCtrl m_ctrl;
  CKeloGridCtrl m_grid;
  int m_displayAll = 1;
  const void* m_template_module = nullptr;
  unsigned m_template_id = unsigned(-1);
  const resource_mgr* m_template_texts = nullptr;
  ControlIds m_ids;
  std::vector<point_2<double>> m_points;
};

}  // namespace Kelo
