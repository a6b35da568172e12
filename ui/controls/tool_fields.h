#pragma once
// Labelled value fields of the tool bars: Kelo::CKeloToolComboBoxCtrl (an
// editable combo box for an integer; the map scale "1:" and the z-scale are
// ready-made ones) and Kelo::CKeloToolEditCtrl (an edit for a floating-point
// value). A value typed or chosen by the user is offered to the parent first
// (WM_NOTIFY -1000; a non-zero answer rejects it and the last accepted value
// shows again); the program sets values silently. The command items host a
// field in a tool bar.
#include <cstdint>
#include <string>

#include "platform/ui/window.h"
#include "ui/controls/custom_cmd_item.h"
#include "ui/controls/edit_ctrl.h"
#include "ui/controls/tool_value_text.h"
#include "ui/keloview_export.h"

class wxKeyEvent;

namespace Kelo {

struct NMKELOTOOLCOMBO {
  kwin::NMHDR hdr;
  std::int32_t value = 0;
};
struct NMKELOTOOLEDIT {
  kwin::NMHDR hdr;
  double value = 0;
};

class KELOVIEW_API CKeloToolComboBoxCtrl : public kwin::CWnd {
 public:
  static constexpr kwin::UINT notify_code = static_cast<kwin::UINT>(-1000);
  static constexpr int none = tool_combo_none;
  // Flag bits beyond the edit's own: thousands separators, a percent sign.
  static constexpr std::uint32_t flag_commas = 0x100000, flag_percent = 0x80000;

  ~CKeloToolComboBoxCtrl() override;
  bool Create(const kwin::RECT& rect, kwin::HWND parent, kwin::UINT id);
  void SetLabelText(const std::u16string& text) { m_label = text; }
  const std::u16string& LabelText() const { return m_label; }
  void SetValue(int value);
  int GetValue() const { return m_value; }
  int CalcExtent() const;
  void Enable(bool enable);
  CKeloComboBox& ComboBox() { return m_combo; }
  // The text the field shows now.
  std::u16string FieldText() const;

  virtual void SetComboBoxText(int value);
  virtual bool ParseComboBoxText(int& value) const;
  virtual void InitComboBoxItems() {}
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 protected:
  CKeloToolComboBoxCtrl(int digits, std::uint32_t flags);
  int CalcExtent(kwin::RECT& label, kwin::RECT& field) const;
  void EndEdit(bool focusFrame, bool cancelled);
  void OnValueChanged(int value);
  void SelChange(bool listOnly);
  void FocusFrame();
  void show_last();
  void on_key(wxKeyEvent& e);
  void centre_field();
  void paint();

  CKeloComboBox m_combo;
  std::u16string m_label;
  int m_value = none;
  int m_digits;
  std::uint32_t m_flags;
  bool m_selected = false;
  bool m_dropped = false;
};

class KELOVIEW_API CKeloScaleCtrl : public CKeloToolComboBoxCtrl {
 public:
  CKeloScaleCtrl();
  void InitComboBoxItems() override;
};

class KELOVIEW_API CKeloZScaleCtrl : public CKeloToolComboBoxCtrl {
 public:
  CKeloZScaleCtrl();
  void InitComboBoxItems() override;
};

class KELOVIEW_API CKeloToolEditCtrl : public kwin::CWnd {
 public:
  static constexpr kwin::UINT notify_code = static_cast<kwin::UINT>(-1000);

  ~CKeloToolEditCtrl() override;
  bool Create(const kwin::RECT& rect, kwin::HWND parent, kwin::UINT id);
  void SetLabelText(const std::u16string& text) { m_label = text; }
  void SetValue(double value);
  double GetValue() const { return m_value; }
  int CalcExtent() const;
  void Enable(bool enable);
  CKeloEditCtrl& Edit() { return m_edit; }

  virtual void SetEditText(double value);
  virtual bool ParseEditText(double& value) const;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 protected:
  CKeloToolEditCtrl(int integerDigits, int decimals, std::uint32_t flags);
  int CalcExtent(kwin::RECT& label, kwin::RECT& field) const;
  void EndEdit(bool focusFrame, bool cancelled);
  void OnValueChanged(double value);
  void FocusFrame();
  void show_last();
  void on_key(wxKeyEvent& e);
  void centre_field();
  void paint();

  CKeloEditCtrl m_edit;
  std::u16string m_label;
  double m_value;
  int m_integerDigits, m_decimals;
  std::uint32_t m_flags;
};

template <class T>
class CKeloToolComboBoxCmdItemT : public CKeloCustomCmdItem {
 public:
  bool InitItem(const command_info&, const dom::attribute_map&) override { return true; }
  kwin::SIZE ItemSize(const kwin::SIZE& available) override { return kwin::SIZE{m_field.CalcExtent(), available.cy}; }
  bool CreateItem(const kwin::RECT& rect, kwin::HWND parent, kwin::UINT id) override {
    return m_field.Create(rect, parent, id);
  }
  void Enable(bool enable) override { m_field.Enable(enable); }
  void SetRect(const kwin::RECT& rect) override { MoveHostedWindow(m_field.GetSafeHwnd(), rect); }
  void UpdateValue(int value) { m_field.SetValue(value); }
  T& Field() { return m_field; }

 protected:
  T m_field;
};

class KELOVIEW_API CKeloScaleCmdItem : public CKeloToolComboBoxCmdItemT<CKeloScaleCtrl> {};
class KELOVIEW_API CKeloZScaleCmdItem : public CKeloToolComboBoxCmdItemT<CKeloZScaleCtrl> {};

}  // namespace Kelo
