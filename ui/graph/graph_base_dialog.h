#pragma once
// Kelo::CKeloGraphBaseDialog: the base of modal dialogs in which the user
// edits one x-y curve with the editable graph. It owns the graph window and
// the undo manager (the editing rules are CKeloGraphEditOwner's), closes
// with a save question when modified, and offers the command handlers a
// derived dialog maps to its menu or tool bar: accept, cancel, selection
// and scroll modes, delete, undo, redo, numeric offset, display ratio and
// the tool-bar zoom combo.
#include <cstdint>
#include <memory>

#include "platform/ui/cmd_ui.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/graph/editable_graph_ctrl.h"
#include "ui/graph/graph_edit_owner.h"
#include "ui/keloview_export.h"
#include "ui/property/numeric_input_dialog.h"

namespace Kelo {

class CKeloToolBarComboBoxButton;

class KELOVIEW_API CKeloGraphBaseDialog : public CKeloDialog, public CKeloGraphEditOwner {
 public:
  // The display-ratio dialog's template and controls.
  enum : unsigned { IDD_DISPLAY_RATIO = 2022, IDC_RATIO_X = 3114, IDC_RATIO_Y = 3115, IDC_RATIO_AXES = 3117 };

  // scale_combo_id: the command of the tool-bar zoom combo, 0 for none.
  CKeloGraphBaseDialog(unsigned templateId, wxWindow* parent, bool sizeGrip, unsigned scale_combo_id);
  ~CKeloGraphBaseDialog() override;

  CKeloEditableGraphCtrl& graph_ctrl();
  // Makes the graph window over a placeholder control of the template.
  bool CreateGraph(unsigned placeholder_id);
  void set_accept_always(bool on) { m_acceptAlways = on; }

  // IDNO when not modified; otherwise the user's answer to the save question.
  virtual int OnQuerySaveChanges();
  // Ctrl+Z and Ctrl+Y aimed at the graph; true when the key was taken.
  bool PreTranslateMessage(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam);

  bool InitScaleComboBox();

  // --- handlers for derived message maps -------------------------------------------
  void OnAcceptEdit();
  void OnUpdateAcceptEdit(kwin::CCmdUI* ui) const;
  void OnCancelEdit();
  void OnSelectionMode();
  void OnUpdateSelectionMode(kwin::CCmdUI* ui) const;
  void OnScrollMode();
  void OnUpdateScrollMode(kwin::CCmdUI* ui) const;
  void OnDeletePoints();
  void OnUpdateDeletePoints(kwin::CCmdUI* ui) const;
  void OnUndo();
  void OnUpdateUndo(kwin::CCmdUI* ui) const;
  void OnRedo();
  void OnUpdateRedo(kwin::CCmdUI* ui) const;
  void OnMoveOffset();
  void OnUpdateMoveOffset(kwin::CCmdUI* ui) const;
  void OnDisplayRatio();
  void OnCmbScale() {}
  // A system command; false leaves it to default processing.
  bool OnSysCommand(kwin::UINT command);

  // The offset dialog's description: per item the allowed offsets.
  class KELOVIEW_API OffsetMoveInfo : public CKeloNumericInputDialog::CInputInfoAdapter {
   public:
    explicit OffsetMoveInfo(const std::vector<offset_item>& items);
    using CInputInfoAdapter::OnValidate;
    bool OnValidate(unsigned index, const CKeloString& value, bool final) const override;
    std::vector<offset_item> m_ranges;
  };
  // The display-ratio dialog's description (y part first, x part second).
  class KELOVIEW_API CDisplayRatioInfo : public CKeloNumericInputDialog::CInputInfoAdapter {
   public:
    explicit CDisplayRatioInfo(const display_ratio& ratio);
    bool OnValidate(const CKeloString* values, unsigned count, bool final) const override;
    double m_largest;
  };
  class KELOVIEW_API CDisplayRatioCustomInfo : public CKeloNumericInputDialog::CCustomTemplateInfoAdapter {
   public:
    CDisplayRatioCustomInfo(const CKeloString& x_name, const CKeloString& y_name);
    void OnInitDialog(CKeloNumericInputDialog& dialog) override;
    CKeloString m_xName, m_yName;
  };

 protected:
  bool OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  // Enter does not close the dialog.
  void OnOK() override {}
  void OnCancel() override { OnCancelEdit(); }
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

  bool has_combo() const override;
  std::u16string combo_text() const override;
  void set_combo_text(const std::u16string& text) const override;
  std::intptr_t combo_selected_data() const override;
  void focus_graph() override;

 private:
  class graph_window;
  CKeloToolBarComboBoxButton* combo() const;

  std::unique_ptr<graph_window> m_graphCtrl;
  unsigned m_scaleComboId;
  bool m_acceptAlways = false;
};

}  // namespace Kelo
