/*
 * Lets a separate object answer the matrix control's virtual hooks. When the base control calls a
 * hook, the override adds the control itself as the first argument and passes the call on, and the
 * result or output string goes back unchanged. One handler can therefore serve several controls
 * and tell them apart. The overrides use the handler pointer without a null check, so it must be
 * valid before the first hook runs.
 */
#pragma once
// Kelo::CKeloGenericMatrixCtrl: a matrix control that hands all its hooks
// to a handler object instead of being derived from.
#include <string>

#include "ui/keloview_export.h"
#include "ui/property/matrix_ctrl.h"

namespace Kelo {

class IKeloGenericMatrixCtrlHandler {
 public:
  virtual void on_before_edit(CKeloMatrixCtrl& ctrl, int row, int col, const char16_t* text,
                              std::u16string& out) = 0;
  // During a fill, text is the source cell's text and whatever is left in out becomes the target's
  // text; leaving out empty clears the target.
  virtual void on_after_edit(CKeloMatrixCtrl& ctrl, int row, int col, const char16_t* text, std::u16string& out) = 0;
  virtual bool on_validate_edit(CKeloMatrixCtrl& ctrl, int row, int col, const char16_t* text) = 0;
  virtual void on_selchanged(CKeloMatrixCtrl& ctrl, int row, int col, int oldRow, int oldCol) = 0;
  // Returning true means the Delete key is dealt with; false lets the control open its editor on
  // the cell.
  virtual bool on_delkey(CKeloMatrixCtrl& ctrl, int row, int col) = 0;
  virtual void on_before_drag_apply(CKeloMatrixCtrl& ctrl) = 0;
  virtual void on_after_drag_apply(CKeloMatrixCtrl& ctrl) = 0;
  virtual void on_setup_edit(CKeloMatrixCtrl& ctrl, int row, int col, CKeloMatrixEdit& edit) = 0;
  // Returning true replaces the built-in fill, and on_before_drag_apply and on_after_drag_apply
  // are then not called.
  virtual bool on_drag_apply(CKeloMatrixCtrl& ctrl, int srcRow, int srcCol, int dstRow, int dstCol) = 0;
  // shift tells whether Shift was held together with Ctrl+Z.
  virtual void on_undo(CKeloMatrixCtrl& ctrl, bool shift) = 0;
  virtual void on_after_undo(CKeloMatrixCtrl& ctrl, int row, int col) = 0;
  // Called once when the drag starts, with source and target equal, and again whenever the target
  // cell changes.
  virtual void on_drag_move(CKeloMatrixCtrl& ctrl, int srcRow, int srcCol, int dstRow, int dstCol) = 0;
  // Called for a cancelled drag as well as a completed one, and before the fill is applied. The
  // row and column are the current cell, not the drag target.
  virtual void on_drag_end(CKeloMatrixCtrl& ctrl, int row, int col) = 0;
  virtual bool on_copy(CKeloMatrixCtrl& ctrl) = 0;
  // Returning true suppresses the built-in paste. The hook is asked even when the built-in paste
  // is switched off.
  virtual bool on_paste(CKeloMatrixCtrl& ctrl) = 0;
  virtual bool is_editable(CKeloMatrixCtrl& ctrl) = 0;

 protected:
  // Protected and not virtual, so a handler cannot be deleted through this interface.
  ~IKeloGenericMatrixCtrlHandler() = default;
};

class KELOVIEW_API CKeloGenericMatrixCtrl : public CKeloMatrixCtrl {
 public:
  // The handler is not owned; it must outlive the window.
  explicit CKeloGenericMatrixCtrl(IKeloGenericMatrixCtrlHandler* handler, CKeloMemDC* shared = nullptr)
      : CKeloMatrixCtrl(shared), m_handler(handler) {}
  ~CKeloGenericMatrixCtrl() override;

  void on_after_undo(int row, int col) override { m_handler->on_after_undo(*this, row, col); }
  void on_before_edit(int row, int col, const char16_t* text, std::u16string& out) override {
    m_handler->on_before_edit(*this, row, col, text, out);
  }
  void on_after_edit(int row, int col, const char16_t* text, std::u16string& out) override {
    m_handler->on_after_edit(*this, row, col, text, out);
  }
  bool on_validate_edit(int row, int col, const char16_t* text) override {
    return m_handler->on_validate_edit(*this, row, col, text);
  }
  // The base declares this hook const while the handler takes a modifiable control, hence the
  // cast.
  void on_selchanged(int row, int col, int oldRow, int oldCol) const override {
    m_handler->on_selchanged(const_cast<CKeloGenericMatrixCtrl&>(*this), row, col, oldRow, oldCol);
  }
  void on_setup_edit(int row, int col, CKeloMatrixEdit& edit) override {
    m_handler->on_setup_edit(*this, row, col, edit);
  }
  bool on_delkey(int row, int col) override { return m_handler->on_delkey(*this, row, col); }
  void on_undo(bool shift) override { m_handler->on_undo(*this, shift); }
  void on_before_drag_apply() override { m_handler->on_before_drag_apply(*this); }
  void on_after_drag_apply() override { m_handler->on_after_drag_apply(*this); }
  bool on_drag_apply(int sr, int sc, int dr, int dc) override {
    return m_handler->on_drag_apply(*this, sr, sc, dr, dc);
  }
  void on_drag_move(int sr, int sc, int dr, int dc) override { m_handler->on_drag_move(*this, sr, sc, dr, dc); }
  void on_drag_end(int row, int col) override { m_handler->on_drag_end(*this, row, col); }
  bool on_copy() override { return m_handler->on_copy(*this); }
  bool on_paste() override { return m_handler->on_paste(*this); }
  bool is_editable() override { return m_handler->is_editable(*this); }

 private:
  IKeloGenericMatrixCtrlHandler* m_handler;
};

}  // namespace Kelo
