#pragma once
// Kelo::CKeloEditCtrl: the library's edit control with input filtering (see
// edit_filter.h): typing and pasting pass the filter before the text control
// sees them; a refused character beeps, leaves text and selection as they
// were and shows under the field what it takes (platform/ui/refusal_tip.h);
// while that shows, the field takes no further characters.
// Kelo::CKeloComboBox filters the edit field of a drop-down combo box through
// an embedded edit control.
#include <cstdint>
#include <string>

#include "kernel/foundation/kelo_string.h"
#include "platform/ui/item_boxes.h"
#include "platform/ui/std_controls.h"
#include "ui/controls/control_templates.h"
#include "ui/controls/edit_filter.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloEditCtrl : public CKeloCtrl_Base<kwin::CEdit> {
 public:
  CKeloEditCtrl() : CKeloEditCtrl(0u) {}
  explicit CKeloEditCtrl(std::uint32_t flags) : CKeloEditCtrl(flags, 0, 0) {}
  CKeloEditCtrl(std::uint32_t flags, int digitLength, int decimalLength);

  void SetFlags(std::uint32_t flags);
  void ModifyFlags(std::uint32_t remove, std::uint32_t add) { SetFlags(add | (m_filter.flags() & ~remove)); }
  void SetDigitLength(int digitLength, int decimalLength) { m_filter.set_digit_length(digitLength, decimalLength); }
  // Generic style, no flags (the input method attached again), no lengths,
  // the system's text limit.
  void ClearSettings();
  bool IsReadOnly() const { return (GetStyle() & kwin::ES_READONLY) != 0 || IsReadOnlyWindow(); }

  // What the field says it takes when it refuses a character; by default
  // the prompt of its number style ("Please enter an integer." or "Please
  // enter a number."), none for a generic field that takes more than digits.
  void SetTakes(const CKeloString& text) { m_takes.assign(text.GetString(), std::size_t(text.GetLength())); }
  std::u16string Takes() const;

  const edit_filter& filter() const { return m_filter; }
  std::uint32_t GetFlags() const { return m_filter.flags(); }
  // The input context detached from the window, kept to attach it again.
  bool HasSavedInputContext() const { return m_savedIMC != nullptr; }

  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 protected:
  void OnInitOnce() override { UpdateIMC(); }

 private:
  class window_target;
  void UpdateIMC();

  edit_filter m_filter;
  std::u16string m_takes;
  const void* m_savedIMC = nullptr;
  bool m_settingText = false;
};

class KELOVIEW_API CKeloComboBox : public CKeloCtrl_Base<kwin::CComboBox> {
 public:
  CKeloComboBox() : m_edit(0u) {}
  CKeloEditCtrl& GetEditCtrl() { return m_edit; }
  // Binds the dialog's combo box to this object.
  bool SubclassDlgItem(int id, const kwin::CWnd& parent) { return SubclassWindow(parent.GetDlgItem(id)); }
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 protected:
  void OnInitOnce() override;

 private:
  CKeloEditCtrl m_edit;
  bool m_hasEdit = false;
};

}  // namespace Kelo
