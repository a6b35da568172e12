#include "ui/controls/edit_ctrl.h"

#include <wx/combobox.h>
#include <wx/textentry.h>

#include "kernel/foundation/clipboard.h"
#include "platform/ui/beep.h"
#include "platform/ui/combo_window.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/refusal_tip.h"

namespace Kelo {

namespace {
// Stands for the input context a window had before it was detached.
const char g_input_context = 0;
}  // namespace

// The edit window as the filter sees it.
class CKeloEditCtrl::window_target : public edit_target {
 public:
  explicit window_target(CKeloEditCtrl& edit) : m_edit(edit) {}
  std::u16string text() const override { return m_edit.GetWindowText(); }
  void get_sel(int& start, int& end) const override { m_edit.GetSel(start, end); }
  int limit() const override { return m_edit.GetLimitText(); }
  void set_text(const std::u16string& text, int caret) override {
    // Set as a change of the text, so that the parent hears of it.
    if (auto* entry = dynamic_cast<wxTextEntry*>(m_edit.GetWxWindow())) {
      wxString s;
      for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
          cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        s += wxUniChar(cp);
      }
      // The toolkit may report the inserted text as typed again.
      m_edit.m_settingText = true;
      entry->SetValue(s);
      m_edit.m_settingText = false;
    }
    m_edit.SetSel(caret, caret);
    m_edit.SendMessage(kwin::EM_SCROLLCARET);
  }
  void beep() override {
    kwin::MessageBeep(0);
    kwin::ShowRefusalTip(m_edit.GetSafeHwnd(), m_edit.Takes());
  }

 private:
  CKeloEditCtrl& m_edit;
};

CKeloEditCtrl::CKeloEditCtrl(std::uint32_t flags, int digitLength, int decimalLength)
    : m_filter(flags, digitLength, decimalLength) {}

void CKeloEditCtrl::SetFlags(std::uint32_t flags) {
  m_filter.set_flags(flags);
  if (GetSafeHwnd()) UpdateIMC();
}

void CKeloEditCtrl::UpdateIMC() {
  if (!GetSafeHwnd()) return;
  if (m_filter.input_method_off()) {
    if (!m_savedIMC) m_savedIMC = &g_input_context;
    kwin::SetInputMethodEnabled(GetSafeHwnd(), false);
  } else if (m_savedIMC) {
    m_savedIMC = nullptr;
    kwin::SetInputMethodEnabled(GetSafeHwnd(), true);
  }
}

std::u16string CKeloEditCtrl::Takes() const {
  if (!m_takes.empty()) return m_takes;
  CKeloString text;
  if (m_filter.style() == edit_filter::style_number)
    text = (m_filter.flags() & edit_filter::number_point) ? kwin::NumberPrompt() : kwin::IntegerPrompt();
  else if ((m_filter.flags() & edit_filter::class_mask) == edit_filter::digit)
    text = kwin::IntegerPrompt();
  return std::u16string(text.GetString(), std::size_t(text.GetLength()));
}

void CKeloEditCtrl::ClearSettings() {
  SetFlags(0);
  m_takes.clear();
  m_filter.set_digit_length(0, 0);
  if (GetSafeHwnd()) LimitText(0);
}

kwin::LRESULT CKeloEditCtrl::WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) {
  switch (msg) {
    case kwin::WM_CHAR: {
      if (IsReadOnly() || m_settingText) return 0;
      window_target target(*this);
      // Characters typed on after a refusal are refused as well, until the
      // user has answered it: they would make another value.
      if (!m_filter.is_default() && wParam >= 32 && wParam != 127 && kwin::RefusalTipShown(GetSafeHwnd())) {
        target.beep();
        return 1;
      }
      return m_filter.on_char(target, static_cast<char16_t>(wParam)) ? 1 : 0;
    }
    case kwin::WM_PASTE: {
      if (IsReadOnly() || m_filter.is_default()) return 0;
      window_target target(*this);
      m_filter.on_paste(target, CKeloClipboard(nullptr).GetString().GetString());
      return 1;
    }
    default: return CKeloCtrl_Base::WindowProc(msg, wParam, lParam);
  }
}

void CKeloComboBox::OnInitOnce() {
  if (kwin::IsComboWindow(GetSafeHwnd())) {
    // Our combo box has an edit window of its own (none in a drop-down list).
    const kwin::HWND edit = kwin::GetComboEdit(GetSafeHwnd());
    if (edit) m_edit.SubclassWindow(edit);
    return;
  }
  // A drop-down list has no edit field.
  auto* combo = dynamic_cast<wxComboBox*>(GetWxWindow());
  if (!combo || (combo->GetWindowStyle() & wxCB_READONLY)) return;
  kwin::RouteControlEvents(GetSafeHwnd());
  m_edit.UseHandle(GetSafeHwnd());
  m_hasEdit = true;
  m_edit.SetFlags(m_edit.GetFlags());
}

kwin::LRESULT CKeloComboBox::WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) {
  if (m_hasEdit && (msg == kwin::WM_CHAR || msg == kwin::WM_PASTE)) return m_edit.WindowProc(msg, wParam, lParam);
  return CKeloCtrl_Base::WindowProc(msg, wParam, lParam);
}

}  // namespace Kelo
