/*
 * Moves values between a dialog's controls and program variables, one control per call, and stops
 * the exchange when a field's text is refused. Each DDX function first prepares its control, which
 * the CDataExchange records, then reads or writes through exchange_controls as m_bSaveAndValidate
 * says. A DDV check names no control, so it has to follow the DDX call of its field. A refusal
 * shows a prompt and calls Fail, which focuses the recorded control and throws, so nothing after
 * it runs.
 */
#include "platform/ui/data_exchange.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textentry.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/kernel_text_ids.h"
#include "kernel/foundation/message_box.h"
#include "platform/ui/combo_window.h"
#include "platform/ui/exceptions.h"
#include "platform/ui/window_ops.h"

namespace kwin {

namespace {

bool blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

// The ASCII run that may form a number, from the first non-blank; the
// full-width forms of its characters read as they.
std::string number_run(const std::u16string& text, std::size_t& start) {
  start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  // One character goes into the run for each UTF-16 unit, so start plus the run's length is the
  // place in text where the run ended.
  std::string s;
  for (std::size_t i = start; i < text.size(); ++i) {
    const char16_t c = NumberCharOf(text[i]);
    if (c >= 0x80 || blank(c)) break;
    s.push_back(static_cast<char>(c));
  }
  return s;
}

std::u16string ascii16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string u16(const CKeloString& s) { return std::u16string(s.GetString(), static_cast<std::size_t>(s.GetLength())); }

namespace prompt = Kelo::kernel_text_id;

// The kernel's prompt `id` in the user's language (`english` until the texts
// are loaded).
CKeloString prompt_text(unsigned id, const char16_t* english, const char16_t* a = nullptr, const char16_t* b = nullptr) {
  const char16_t* args[] = {a, b, nullptr};
  const CKeloString pattern = Kelo::kernel_text(id, english);
  CKeloString text;
  Kelo::AppendFormatString(text, pattern.GetString(), args, a ? (b ? 2u : 1u) : 0u);
  return text;
}

// Refuses the field with that prompt.
void show_and_fail(CDataExchange* dx, unsigned id, const char16_t* english, const char16_t* a = nullptr,
                   const char16_t* b = nullptr) {
  Kelo::KeloMessageBox(prompt_text(id, english, a, b).GetString(), Kelo::MB_ICONEXCLAMATION);
  dx->Fail();
}

// The whole text (blanks around it aside) must be the number.
bool parse_whole_int(const std::u16string& text, int& out) {
  std::size_t start = 0;
  const std::string run = number_run(text, start);
  std::size_t end = start + run.size();
  while (end < text.size() && blank(text[end])) ++end;
  // "12 " passes because the blank is skipped; "12 34" stops at the 3 and is refused, as is a text
  // of blanks only, whose run is empty.
  if (run.empty() || end != text.size()) return false;
  const char* first = run.data();
  if (*first == '+') ++first;
  long long v = 0;
  const auto r = std::from_chars(first, run.data() + run.size(), v);
  // The whole run must be used up, so 12.5 is refused at its point. The 64-bit value lets
  // 3000000000 parse and then fail the int limits.
  if (r.ec != std::errc() || r.ptr != run.data() + run.size() || v < INT_MIN || v > INT_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

bool parse_whole_double(const std::u16string& text, double& out) {
  std::size_t start = 0;
  const std::string run = number_run(text, start);
  std::size_t end = start + run.size();
  while (end < text.size() && blank(text[end])) ++end;
  if (run.empty() || end != text.size()) return false;
  const char* first = run.data();
  // from_chars reads a minus sign but no plus, so one plus is stepped over. Before a minus it
  // stays, which makes +-5 fail.
  if (*first == '+' && run.size() > 1 && run[1] != '-') ++first;
  double v = 0;
  const auto r = std::from_chars(first, run.data() + run.size(), v);
  if (r.ec != std::errc() || r.ptr != run.data() + run.size()) return false;
  out = v;
  return true;
}

// The count is of significant digits, not decimals: with 6 of them 1234567 gives 1.23457e+06. At
// 15 a double of 0.1 still shows as 0.1 and not as its long binary expansion.
CKeloString number_text(double v, int digits) {
  CKeloString s;
  s.Format(u"%.*g", digits, v);
  return s;
}

}  // namespace

char16_t NumberCharOf(char16_t c) {
  if (c >= 0xFF10 && c <= 0xFF19) return static_cast<char16_t>(u'0' + (c - 0xFF10));
  switch (c) {
    case 0xFF0B: return u'+';
    case 0xFF0D:
    case 0x2212: return u'-';
    case 0xFF0E: return u'.';
    case 0xFF0C: return u',';
    case 0xFF05: return u'%';
    case 0xFF25: return u'E';
    case 0xFF45: return u'e';
    default: return c;
  }
}

exchange_controls::~exchange_controls() = default;

bool window_controls::exists(int id) const { return static_cast<bool>(item(id)); }
HWND window_controls::item(int id) const { return m_dialog.GetDlgItem(id); }
std::u16string window_controls::text(int id) const { return GetWindowText(item(id)); }
void window_controls::set_text(int id, const std::u16string& text) { SetWindowText(item(id), text); }

int window_controls::check(int id) const {
  wxWindow* w = window_of(item(id));
  if (auto* c = dynamic_cast<wxCheckBox*>(w)) {
    switch (c->Get3StateValue()) {
      case wxCHK_CHECKED: return BST_CHECKED;
      case wxCHK_UNDETERMINED: return BST_INDETERMINATE;
      default: return BST_UNCHECKED;
    }
  }
  if (auto* r = dynamic_cast<wxRadioButton*>(w)) return r->GetValue() ? BST_CHECKED : BST_UNCHECKED;
  return BST_UNCHECKED;
}

void window_controls::set_check(int id, int state) {
  wxWindow* w = window_of(item(id));
  if (auto* c = dynamic_cast<wxCheckBox*>(w)) {
    // A two-state box cannot show the undetermined state, so it falls to the other branch and is
    // ticked, since BST_INDETERMINATE is not BST_UNCHECKED.
    if (state == BST_INDETERMINATE && c->Is3State())
      c->Set3StateValue(wxCHK_UNDETERMINED);
    else
      c->SetValue(state != BST_UNCHECKED);
  } else if (auto* r = dynamic_cast<wxRadioButton*>(w)) {
    r->SetValue(state != BST_UNCHECKED);
  }
}

void window_controls::limit_text(int id, int max) {
  // The cast goes sideways from wxWindow and is null for controls without text entry. A length of
  // 0 removes the limit in wxWidgets, so a max of 0 or less means no limit.
  if (auto* e = dynamic_cast<wxTextEntry*>(window_of(item(id)))) e->SetMaxLength(max > 0 ? static_cast<unsigned long>(max) : 0);
}

void window_controls::focus(int id, bool selectAll) {
  wxWindow* w = window_of(item(id));
  if (!w) return;
  // Our combo box's text is in its edit field.
  if (wxWindow* edit = IsComboWindow(item(id)) ? window_of(GetComboEdit(item(id))) : nullptr) w = edit;
  w->SetFocus();
  if (auto* e = dynamic_cast<wxTextEntry*>(w); e && selectAll) e->SelectAll();
}

// The returned view is owned by m_views under this id. A later successful call for the same id, of
// whichever kind, destroys it, so the pointer must not be kept across such a call.
CComboBox* window_controls::combo_box(int id) {
  const HWND h = item(id);
  wxWindow* w = window_of(h);
  if (!dynamic_cast<wxComboBox*>(w) && !dynamic_cast<wxChoice*>(w) && !IsComboWindow(h)) return nullptr;
  auto box = std::make_unique<CComboBox>();
  box->UseHandle(h);
  CComboBox* out = box.get();
  m_views[id] = std::move(box);
  return out;
}

CListBox* window_controls::list_box(int id) {
  const HWND h = item(id);
  if (!dynamic_cast<wxListBox*>(window_of(h))) return nullptr;
  auto box = std::make_unique<CListBox>();
  box->UseHandle(h);
  CListBox* out = box.get();
  m_views[id] = std::move(box);
  return out;
}

CDateTimeCtrl* window_controls::date_time(int id) {
  auto picker = std::make_unique<CDateTimeCtrl>();
  if (!picker->SubclassDlgItem(id, m_dialog)) return nullptr;
  CDateTimeCtrl* out = picker.get();
  m_views[id] = std::move(picker);
  return out;
}

// dialog must not be null here, as it is dereferenced at once. m_own is declared before m_controls
// and so is built first, which m_own.get() depends on.
CDataExchange::CDataExchange(CWnd* dialog, bool saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog), m_own(std::make_unique<window_controls>(*dialog)),
      m_controls(m_own.get()) {}

// The caller keeps ownership of controls, which must outlive this object; m_own stays empty.
CDataExchange::CDataExchange(exchange_controls& controls, bool saveAndValidate, CWnd* dialog)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog), m_controls(&controls) {}

void CDataExchange::PrepareCtrl(int id) {
  // Thrown before anything is recorded, so the last control stays the one prepared before.
  if (!m_controls->exists(id)) AfxThrowInvalidArgException();
  m_idLastControl = id;
  m_bEditLastControl = false;
}

void CDataExchange::PrepareEditCtrl(int id) {
  PrepareCtrl(id);
  // Set after PrepareCtrl, which clears it; Fail then selects the whole text so that typing
  // replaces it.
  m_bEditLastControl = true;
}

void CDataExchange::Fail() {
  // An id of 0 means that no control was prepared yet; the focus step is then left out but the
  // exception is still thrown.
  if (m_idLastControl && m_controls->exists(m_idLastControl)) m_controls->focus(m_idLastControl, m_bEditLastControl);
  AfxThrowUserException();
}

// Takes an optional sign and the digits after it and ignores the rest: 12abc gives 12, while a
// lone sign or abc gives false.
bool ScanInt(const std::u16string& text, int& out) {
  std::size_t start = 0;
  const std::string run = number_run(text, start);
  std::size_t n = 0;
  if (n < run.size() && (run[n] == '+' || run[n] == '-')) ++n;
  const std::size_t digits_from = n;
  while (n < run.size() && run[n] >= '0' && run[n] <= '9') ++n;
  if (n == digits_from) return false;
  // Digits beyond the long long range return false. Within it the cast below keeps the low 32
  // bits, so 4294967297 gives 1.
  long long v = 0;
  const char* first = run.data() + (run[0] == '+' ? 1 : 0);
  const auto r = std::from_chars(first, run.data() + n, v);
  if (r.ec != std::errc()) return false;
  // Out of range as the C library's conversion wraps it.
  out = static_cast<int>(static_cast<unsigned>(static_cast<unsigned long long>(v)));
  return true;
}

bool ScanDouble(const std::u16string& text, double& out) {
  std::size_t start = 0;
  const std::string run = number_run(text, start);
  if (run.empty()) return false;
  const char* first = run.data();
  const char* last = run.data() + run.size();
  bool negative = false;
  if (*first == '+' || *first == '-') {
    negative = *first == '-';
    ++first;
  }
  // The sign was taken off above, so a second one must be refused here: from_chars would accept
  // the minus of +-5.
  if (first == last || *first == '+' || *first == '-') return false;
  double v = 0;
  const auto r = std::from_chars(first, last, v);
  // from_chars reports both cases with the same code and leaves v alone, so the sign after the
  // exponent letter decides: 1e999 gives infinity, 1e-999 gives 0.
  if (r.ec == std::errc::result_out_of_range) {
    v = HUGE_VAL;  // a too large magnitude reads as infinity, a too small one as 0
    bool small = false;
    for (const char* p = first; p < last; ++p)
      if (*p == 'e' || *p == 'E') small = p + 1 < last && p[1] == '-';
    if (small) v = 0;
  } else if (r.ec != std::errc()) {
    return false;
  }
  out = negative ? -v : v;
  return true;
}

void DDX_Text(CDataExchange* dx, int id, std::u16string& value) {
  dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate)
    value = dx->controls().text(id);
  else
    dx->controls().set_text(id, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  dx->PrepareEditCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    dx->controls().set_text(id, ascii16(std::to_string(value)));
    return;
  }
  // A refused text leaves value as it was, because parse_whole_int writes only on success and
  // show_and_fail throws.
  if (!parse_whole_int(dx->controls().text(id), value))
    show_and_fail(dx, prompt::enterInteger, u"Please enter an integer.");
}

void DDX_Text(CDataExchange* dx, int id, double& value) {
  dx->PrepareEditCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    dx->controls().set_text(id, u16(number_text(value, 15)));
    return;
  }
  if (!parse_whole_double(dx->controls().text(id), value))
    show_and_fail(dx, prompt::enterNumber, u"Please enter a number.");
}

void DDX_Text(CDataExchange* dx, int id, float& value) {
  dx->PrepareEditCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    dx->controls().set_text(id, u16(number_text(value, 6)));
    return;
  }
  // Parsed as a double first, so that 1e39, which a float cannot hold, is refused before the cast.
  double d = 0;
  if (!parse_whole_double(dx->controls().text(id), d) || std::fabs(d) > 3.402823466e+38)
    show_and_fail(dx, prompt::enterNumber, u"Please enter a number.");
  value = static_cast<float>(d);
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate)
    value = dx->controls().check(id);
  else
    dx->controls().set_check(id, value);
}

// One prompt covers both refusals: for 1 to 10, the texts x, 0 and 11 all bring the same message.
// The number goes through v so that value changes only once it has passed.
void DDX_TextInRange(CDataExchange* dx, int id, int& value, int min, int max) {
  dx->PrepareEditCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    dx->controls().set_text(id, ascii16(std::to_string(value)));
    return;
  }
  int v = 0;
  if (!parse_whole_int(dx->controls().text(id), v) || v < min || v > max) {
    Kelo::KeloMessageBox(IntegerBetweenPrompt(min, max).GetString(), Kelo::MB_ICONEXCLAMATION);
    dx->Fail();
  }
  value = v;
}

CKeloString IntegerPrompt() { return prompt_text(prompt::enterInteger, u"Please enter an integer."); }

CKeloString NumberPrompt() { return prompt_text(prompt::enterNumber, u"Please enter a number."); }

CKeloString IntegerBetweenPrompt(long long min, long long max) {
  const std::u16string a = ascii16(std::to_string(min)), b = ascii16(std::to_string(max));
  return prompt_text(prompt::enterIntegerBetween, u"Please enter an integer between {0} and {1}.", a.c_str(),
                     b.c_str());
}

CKeloString NumberBetweenPrompt(double min, double max) {
  const CKeloString sa = number_text(min, 15), sb = number_text(max, 15);
  return prompt_text(prompt::enterNumberBetween, u"Please enter a number between {0} and {1}.", sa.GetString(),
                     sb.GetString());
}

// Checks only when saving; on loading the value goes to the control unchecked. Both limits are
// allowed values.
void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max) {
  if (!dx->m_bSaveAndValidate || (value >= min && value <= max)) return;
  Kelo::KeloMessageBox(IntegerBetweenPrompt(min, max).GetString(), Kelo::MB_ICONEXCLAMATION);
  dx->Fail();
}

void DDV_MinMaxDouble(CDataExchange* dx, double value, double min, double max) {
  // A NaN compares false with both limits and is therefore refused.
  if (!dx->m_bSaveAndValidate || (value >= min && value <= max)) return;
  Kelo::KeloMessageBox(NumberBetweenPrompt(min, max).GetString(), Kelo::MB_ICONEXCLAMATION);
  dx->Fail();
}

// When loading, this limits what can be typed into the last prepared control; when saving, it
// checks the length in UTF-16 units, so a character outside the basic plane counts as two.
void DDV_MaxChars(CDataExchange* dx, const std::u16string& value, int max) {
  if (!dx->m_bSaveAndValidate) {
    if (dx->m_idLastControl) dx->controls().limit_text(dx->m_idLastControl, max);
    return;
  }
  if (static_cast<int>(value.size()) <= max) return;
  const std::u16string a = ascii16(std::to_string(max));
  show_and_fail(dx, prompt::enterNoMoreChars, u"Please enter no more than {0} characters.", a.c_str());
}

}  // namespace kwin
