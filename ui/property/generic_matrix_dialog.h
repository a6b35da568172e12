#pragma once
// Kelo::CKeloGenericMatrixInputDialog: a modal dialog showing one matrix,
// driven entirely by an input info object that gives the caption, message
// and buttons, fills the matrix, takes part in edits and takes the result
// over on OK. A modified matrix asks before it is cancelled.
#include <string>

#include "kernel/xml/resource_mgr.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/keloview_export.h"
#include "ui/property/matrix_ctrl.h"

namespace Kelo {

class KELOVIEW_API CKeloGenericMatrixInputInfo {
 public:
  virtual std::u16string caption() = 0;
  virtual bool width_fit() const { return false; }
  virtual std::u16string message() { return {}; }
  virtual bool no_ok_button() const { return false; }
  virtual bool cancel_button_caption_is_close() const { return false; }
  virtual std::u16string cancel_button_caption() { return {}; }
  virtual bool has_custom_button() const { return false; }
  virtual std::u16string custom_button_caption() { return {}; }
  virtual void init_matrix(CKeloMatrixCtrl& matrix) = 0;
  virtual bool apply_matrix(CKeloMatrixCtrl& matrix) = 0;
  virtual void on_before_edit(CKeloMatrixCtrl&, int, int, const char16_t* text, std::u16string& out) {
    out = text ? text : u"";
  }
  virtual void on_after_edit(CKeloMatrixCtrl&, int, int, const char16_t* text, std::u16string& out) {
    out = text ? text : u"";
  }
  virtual bool on_validate_edit(CKeloMatrixCtrl&, int, int, const char16_t*) { return true; }
  virtual void on_selchanged(CKeloMatrixCtrl&, int, int, int, int) const {}
  virtual void on_setup_edit(CKeloMatrixCtrl&, int, int, CKeloMatrixEdit&) {}
  virtual bool on_delkey(CKeloMatrixCtrl&, int, int) { return false; }
  virtual void on_before_drag_apply() {}
  virtual void on_after_drag_apply() {}
  virtual void on_custom_button() {}
  virtual bool on_drag_apply(CKeloMatrixCtrl&, int, int, int, int) { return false; }
  virtual void on_after_undo(CKeloMatrixCtrl&, int, int) {}
  virtual void on_undo(CKeloMatrixCtrl&, bool) {}

 protected:
  CKeloGenericMatrixInputInfo() = default;
  CKeloGenericMatrixInputInfo(const CKeloGenericMatrixInputInfo&) = default;
  CKeloGenericMatrixInputInfo(CKeloGenericMatrixInputInfo&&) = default;
  CKeloGenericMatrixInputInfo& operator=(const CKeloGenericMatrixInputInfo&) = default;
  CKeloGenericMatrixInputInfo& operator=(CKeloGenericMatrixInputInfo&&) = default;
  ~CKeloGenericMatrixInputInfo() = default;
};

class KELOVIEW_API CKeloGenericMatrixInputDialog : public CKeloDialog {
 public:
  enum : unsigned { IDD = 2004, IDC_MATRIX = 3005, IDC_STC_MESSAGE = 3007, IDC_BTN_CUSTOM = 3123 };
  // Texts of the library: the question before a modified matrix is
  // dropped, and the cancel button's caption when it closes.
  enum : unsigned { text_query_apply = 145, text_close = 220 };

  // The matrix of the dialog, forwarding its hooks to the input info.
  class KELOVIEW_API CGenericMatrix : public CKeloMatrixCtrl {
   public:
    explicit CGenericMatrix(CKeloGenericMatrixInputDialog& dialog) : m_dialog(dialog) {}
    void on_after_undo(int row, int col) override;
    void on_before_edit(int row, int col, const char16_t* text, std::u16string& out) override;
    void on_after_edit(int row, int col, const char16_t* text, std::u16string& out) override;
    bool on_validate_edit(int row, int col, const char16_t* text) override;
    void on_selchanged(int row, int col, int oldRow, int oldCol) const override;
    void on_setup_edit(int row, int col, CKeloMatrixEdit& edit) override;
    bool on_delkey(int row, int col) override;
    void on_undo(bool shift) override;
    void on_before_drag_apply() override;
    void on_after_drag_apply() override;
    bool on_drag_apply(int srcRow, int srcCol, int dstRow, int dstCol) override;

   private:
    CKeloGenericMatrixInputDialog& m_dialog;
  };

  CKeloGenericMatrixInputDialog(CKeloGenericMatrixInputInfo& info, wxWindow* parent);
  // A template of the caller's; its message line and custom button are
  // left as the template has them.
  CKeloGenericMatrixInputDialog(CKeloGenericMatrixInputInfo& info, kwin::UINT templateId, kwin::UINT matrixId,
                                const void* instance, const resource_mgr& resources, wxWindow* parent);
  ~CKeloGenericMatrixInputDialog() override;

  std::intptr_t DoModal() override;
  bool IsModified() const { return m_modified; }
  void modify(bool modified);
  void set_no_query(bool noQuery) { m_noQuery = noQuery; }
  CKeloMatrixCtrl& matrix() { return m_matrix; }
  CKeloGenericMatrixInputInfo& info() { return m_info; }

  void DoDataExchange(kwin::CDataExchange* dx) override;
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  bool OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  const CKeloLayoutMgr::LayoutInfo& GetLayoutInfo() const override;

 protected:
  static const CKeloLayoutMgr::LayoutData m_layoutData[];
  static const CKeloLayoutMgr::LayoutInfo m_layoutInfo;

 private:
  CGenericMatrix m_matrix;
  CKeloGenericMatrixInputInfo& m_info;
  const void* m_instance;
  kwin::UINT m_matrixId;
  const resource_mgr* m_resources;
  bool m_modified = false;
  bool m_showMessageAndCustom;
  bool m_noQuery = false;
};

}  // namespace Kelo
