/*
 * Turns the matrix control's hooks into strings, kept in the order they arrive, so a test can
 * compare a whole sequence of events. The overrides append to calls, except is_editable, which
 * only answers. Flags set by the test beforehand become the hooks' answers and so steer the
 * control. The two edit hooks still run the base class; the others replace it.
 */
#pragma once
// A matrix control that records the hooks it hears, for the matrix tests.
#include <string>
#include <vector>

#include "ui/property/matrix_ctrl.h"

namespace matrix_test {

// Units beyond ASCII become '?', so different texts can compare equal after narrowing.
inline std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 128 ? static_cast<char>(c) : '?');
  return out;
}

// Null gets its own text, which lets a test tell it from an empty string.
inline std::string narrow(const char16_t* s) { return s ? narrow(std::u16string(s)) : std::string("(null)"); }

class recording_matrix : public Kelo::CKeloMatrixCtrl {
 public:
  std::vector<std::string> calls;
  bool editable = true;
  bool validate = true;
  bool delkey_handled = false;
  bool drag_apply_handled = false;
  std::u16string after_edit_suffix;  // appended to what on_after_edit stores

  void on_after_undo(int r, int c) override { log("after_undo", r, c); }
  void on_before_edit(int r, int c, const char16_t* t, std::u16string& out) override {
    log("before_edit", r, c, t);
    CKeloMatrixCtrl::on_before_edit(r, c, t, out);
  }
  void on_after_edit(int r, int c, const char16_t* t, std::u16string& out) override {
    log("after_edit", r, c, t);
    CKeloMatrixCtrl::on_after_edit(r, c, t, out);
    // Must follow the base call, so that the suffix lands behind whatever the base left in out.
    out += after_edit_suffix;
  }
  bool on_validate_edit(int r, int c, const char16_t* t) override {
    log("validate", r, c, t);
    return validate;
  }
  void on_selchanged(int r, int c, int orow, int ocol) const override {
    // The hook is const but has to record, which is defined only while the object itself is not
    // declared const.
    const_cast<recording_matrix*>(this)->calls.push_back("selchanged " + std::to_string(r) + "," + std::to_string(c) +
                                                        " from " + std::to_string(orow) + "," + std::to_string(ocol));
  }
  bool on_delkey(int r, int c) override {
    log("delkey", r, c);
    return delkey_handled;
  }
  void on_undo(bool shift) override { calls.push_back(shift ? "undo shift" : "undo"); }
  void on_before_drag_apply() override { calls.push_back("before_drag_apply"); }
  void on_after_drag_apply() override { calls.push_back("after_drag_apply"); }
  bool on_drag_apply(int sr, int sc, int dr, int dc) override {
    calls.push_back("drag_apply " + std::to_string(sr) + "," + std::to_string(sc) + " " + std::to_string(dr) + "," +
                    std::to_string(dc));
    return drag_apply_handled;
  }
  void on_drag_move(int sr, int sc, int dr, int dc) override {
    calls.push_back("drag_move " + std::to_string(sr) + "," + std::to_string(sc) + " " + std::to_string(dr) + "," +
                    std::to_string(dc));
  }
  void on_drag_end(int r, int c) override { log("drag_end", r, c); }
  bool is_editable() override { return editable; }

  bool heard(const std::string& prefix) const {
    for (const auto& c : calls)
      if (c.rfind(prefix, 0) == 0) return true;
    return false;
  }

 private:
  void log(const char* what, int r, int c, const char16_t* t = nullptr) {
    std::string s = std::string(what) + " " + std::to_string(r) + "," + std::to_string(c);
    // An empty text still adds the space, so it differs from a hook logged without text.
    if (t) s += " " + narrow(t);
    calls.push_back(s);
  }
};

}  // namespace matrix_test
