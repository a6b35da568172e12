/*
 * Moves values between dialog controls and variables and checks them, extending the toolkit's own
 * DDX and DDV functions. In each call m_bSaveAndValidate gives the direction: true reads the
 * controls, false fills them, and most checks act only when reading. A failed check shows a
 * message and then calls Fail, which does not return, so the code after it may rely on a good
 * value. The overloads taking CKeloDataExchangeEx can fail quietly, without the message. A DDX
 * call belongs before the DDV calls for the same control, since it sets the control they refer to.
 */
#include "ui/controls/data_exchange_ex.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kernel/foundation/message_box.h"
#include "platform/ui/exceptions.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/dialog_keys.h"
#include "ui/controls/list_helpers.h"

namespace Kelo {

using namespace kwin;

namespace {

std::u16string std16(const CKeloString& s) { return std::u16string(s.GetString(), static_cast<std::size_t>(s.GetLength())); }

// The edit's text as a buffer of that many characters holds it.
CKeloString read_text(CDataExchange* dx, int id, std::size_t buffer) {
  std::u16string t = dx->controls().text(id);
  // One place is kept for a terminator: a buffer of 64 leaves at most 63 characters. The size must
  // be at least 1.
  if (t.size() >= buffer) t.resize(buffer - 1);
  return CKeloString(std::u16string_view(t));
}

// Fixed-point text with the given decimals: 1.5 with 2 digits becomes 1.50. The clamp keeps a
// negative count from reaching the format, where printf rules would treat it as no precision given
// and use six decimals.
CKeloString fixed(double value, int digits) {
  CKeloString s;
  s.Format(u"%.*f", std::clamp(digits, 0, 512), value);
  return s;
}

// Fifteen significant digits are few enough that a limit such as 0.1 reads as 0.1 and not as its
// long binary expansion.
CKeloString general(double value) {
  CKeloString s;
  s.Format(u"%.*g", 15, value);
  return s;
}

// The argument count follows the pointers given, and b counts only if a is there too. The message
// has to come before Fail, which leaves the function for good.
[[noreturn]] void fail_with(CDataExchange* dx, unsigned textId, const char16_t* a = nullptr, const char16_t* b = nullptr) {
  const char16_t* args[] = {a, b, nullptr};
  const CKeloString text = keloview_resources().formatString(textId, static_cast<const char16_t* const*>(args), a ? (b ? 2u : 1u) : 0u);
  KeloMessageBox(text.GetString(), MB_ICONEXCLAMATION);
  dx->Fail();
}

[[noreturn]] void fail_range(CDataExchange* dx, unsigned textId, double min, double max) {
  const CKeloString a = general(min), b = general(max);
  fail_with(dx, textId, a.GetString(), b.GetString());
}

// NaN is never the null value, so it goes on to the range check, which refuses it.
bool is_null(double value, double nullValue) { return !std::isnan(value) && value == nullValue; }

bool has_non_blank(const CKeloString& s) {
  for (int i = 0; i < s.GetLength(); ++i)
    if (s[i] != u' ' && s[i] != u'\t' && s[i] != u'\r' && s[i] != u'\n') return true;
  return false;
}

// Filling selects the entry that carries the data and tells whether there was one. Reading with
// nothing selected sets the data to 0 and answers false, which lets callers tell this from an
// entry whose data is 0. A missing control throws.
template <class Box>
bool item_data(CDataExchange* dx, Box* box, std::uintptr_t& data) {
  if (!box) AfxThrowInvalidArgException();
  if (!dx->m_bSaveAndValidate) return SelectByItemData(*box, data) >= 0;
  const int sel = box->GetCurSel();
  if (sel < 0) {
    data = 0;
    return false;
  }
  data = box->GetItemData(sel);
  return true;
}

CDateTimeCtrl& date_time_of(CDataExchange* dx, int id) {
  CDateTimeCtrl* c = dx->controls().date_time(id);
  if (!c) AfxThrowInvalidArgException();
  return *c;
}

}  // namespace

// An empty box stands for nullValue in both directions: with nullValue -9999, that number is shown
// as nothing and a blank box reads back as -9999. If required is set, blank text is scanned like
// any other instead of becoming nullValue. The variable changes only after the scan has succeeded.
void DDX_Number(CDataExchange* dx, int id, double& value, int digits, double nullValue, bool required) {
  dx->PrepareEditCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    // A NaN on either side counts as a value.
    const bool null = value == nullValue;
    dx->controls().set_text(id, null ? std::u16string() : std16(fixed(value, digits)));
    return;
  }
  const CKeloString text = read_text(dx, id, 1024);
  if (required || has_non_blank(text)) {
    double v = 0;
    if (!ScanDouble(std16(text), v)) fail_with(dx, keloview_text::notANumber);
    value = v;
  } else {
    value = nullValue;
  }
}

// The control is attached on the first exchange that has a dialog window; later calls find a
// window handle and skip it. The range is set only when filling.
void DDX_Spin(CDataExchange* dx, unsigned id, CSpinButtonCtrl& spin, int min, int max) {
  if (dx->m_pDlgWnd && !spin.GetSafeHwnd()) spin.SubclassDlgItem(static_cast<int>(id), *dx->m_pDlgWnd);
  if (!dx->m_bSaveAndValidate) spin.SetRange32(min, max);
}

void DDV_LimitText(CDataExchange* dx, int id, int max) {
  if (!dx->m_bSaveAndValidate) dx->controls().limit_text(id, max);
}

void DDV_Trim(CDataExchange* dx, CKeloString& value) {
  if (dx->m_bSaveAndValidate) value.Trim();
}

void DDV_Trim(CDataExchange* dx, CKeloString& value, char16_t ch) {
  if (dx->m_bSaveAndValidate) value.Trim(ch);
}

void DDV_Trim(CDataExchange* dx, CKeloString& value, const char16_t* chars) {
  if (dx->m_bSaveAndValidate && chars) value.Trim(chars);
}

void DDV_NonEmptyString(CDataExchange* dx, const CKeloString& value, const char16_t* fieldName) {
  if (dx->m_bSaveAndValidate && value.IsEmpty()) fail_with(dx, keloview_text::fieldIsEmpty, fieldName ? fieldName : u"");
}

// The label is read only once the check has failed, and its text names the field in the message.
void DDV_NonEmptyString(CDataExchange* dx, const CKeloString& value, unsigned labelId) {
  if (!dx->m_bSaveAndValidate || !value.IsEmpty()) return;
  const CKeloString name = DDV_GetFieldName(dx, labelId);
  fail_with(dx, keloview_text::fieldIsEmpty, name.GetString());
}

void DDV_NonEmptyPathName(CDataExchange* dx, const pathname& value, const char16_t* fieldName) {
  DDV_NonEmptyString(dx, value.string(), fieldName);
}

void DDV_NonEmptyPathName(CDataExchange* dx, const pathname& value, unsigned labelId) {
  DDV_NonEmptyString(dx, value.string(), labelId);
}

// The caller's string itself is trimmed, so surrounding blanks are gone from the stored value and
// a string of blanks is reported as empty.
void DDV_NonWhiteString(CDataExchange* dx, CKeloString& value, const char16_t* fieldName) {
  if (!dx->m_bSaveAndValidate) return;
  value.Trim();
  DDV_NonEmptyString(dx, value, fieldName);
}

void DDV_NonWhiteString(CDataExchange* dx, CKeloString& value, unsigned labelId) {
  if (!dx->m_bSaveAndValidate) return;
  value.Trim();
  DDV_NonEmptyString(dx, value, labelId);
}

// The digits matter only for showing; reading is left to the toolkit's version, which takes what
// was typed.
void DDX_Text(CDataExchange* dx, int id, float& value, int digits) {
  if (dx->m_bSaveAndValidate) return kwin::DDX_Text(dx, id, value);
  dx->PrepareEditCtrl(id);
  dx->controls().set_text(id, std16(fixed(value, digits)));
}

void DDX_Text(CDataExchange* dx, int id, double& value, int digits) {
  if (dx->m_bSaveAndValidate) return kwin::DDX_Text(dx, id, value);
  dx->PrepareEditCtrl(id);
  dx->controls().set_text(id, std16(fixed(value, digits)));
}

// The relative flag affects only what is shown. Reading combines a non-empty path with a non-empty
// base whatever the flag says, then turns slashes into backslashes. Empty text is not combined, or
// clearing the box would yield the base directory.
void DDX_PathName(CDataExchange* dx, int id, pathname& value, const pathname& base, bool relative) {
  dx->PrepareEditCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    const pathname shown = relative ? value.get_relative_pathname(base) : value;
    dx->controls().set_text(id, std16(shown.string()));
    return;
  }
  CKeloString text(std::u16string_view(dx->controls().text(id)));
  text.Trim();
  pathname p(text);
  if (!p.empty() && !base.empty()) p = p.combine(base);
  p.slash_to_backsl();
  value = p;
}

// The toolkit exchanges an int, so the bool goes through one; a state other than 0 reads back as
// true.
void DDX_Check(CDataExchange* dx, int id, bool& value) {
  int state = value ? 1 : 0;
  kwin::DDX_Check(dx, id, state);
  if (dx->m_bSaveAndValidate) value = state != 0;
}

// In these four names GT and LT leave the limit out, GE and LE let it in: with limits 0 and 10,
// the value 10 fails here and passes in DDV_GTLEDouble. The test is written as a negated "inside"
// so that NaN, for which comparisons are false, fails too.
void DDV_GTLTDouble(CDataExchange* dx, const double& v, double min, double max) {
  if (dx->m_bSaveAndValidate && !(min < v && v < max)) fail_range(dx, keloview_text::rangeGTLT, min, max);
}
void DDV_GELTDouble(CDataExchange* dx, const double& v, double min, double max) {
  if (dx->m_bSaveAndValidate && !(min <= v && v < max)) fail_range(dx, keloview_text::rangeGELT, min, max);
}
void DDV_GTLEDouble(CDataExchange* dx, const double& v, double min, double max) {
  if (dx->m_bSaveAndValidate && !(min < v && v <= max)) fail_range(dx, keloview_text::rangeGTLE, min, max);
}
void DDV_GELEDouble(CDataExchange* dx, const double& v, double min, double max) {
  if (dx->m_bSaveAndValidate && !(min <= v && v <= max)) fail_range(dx, keloview_text::rangeGELE, min, max);
}
// The overloads with nullValue let exactly that value through, so an optional field left blank by
// DDX_Number passes although it lies outside the limits.
void DDV_GTLTDouble(CDataExchange* dx, const double& v, double min, double max, double nullValue) {
  if (!is_null(v, nullValue)) DDV_GTLTDouble(dx, v, min, max);
}
void DDV_GELTDouble(CDataExchange* dx, const double& v, double min, double max, double nullValue) {
  if (!is_null(v, nullValue)) DDV_GELTDouble(dx, v, min, max);
}
void DDV_GTLEDouble(CDataExchange* dx, const double& v, double min, double max, double nullValue) {
  if (!is_null(v, nullValue)) DDV_GTLEDouble(dx, v, min, max);
}
void DDV_GELEDouble(CDataExchange* dx, const double& v, double min, double max, double nullValue) {
  if (!is_null(v, nullValue)) DDV_GELEDouble(dx, v, min, max);
}

// The same zone offset is used in both directions, so a time shown and read back unchanged keeps
// its meaning. If the control gives no time, the variable stays as it was.
void DDX_DateTimeCtrl(CDataExchange* dx, int id, systime& value, const milliseconds& zone) {
  dx->PrepareCtrl(id);
  CDateTimeCtrl& c = date_time_of(dx, id);
  if (!dx->m_bSaveAndValidate) {
    c.SetTime(value.zone_time(zone));
    return;
  }
  SYSTEMTIME t;
  if (c.GetTime(t)) value.init(t, zone);
}

void DDX_DTSetFormat(CDataExchange* dx, int id, const char16_t* format) {
  CDateTimeCtrl& c = date_time_of(dx, id);
  if (!dx->m_bSaveAndValidate) c.SetFormat(format ? format : u"");
}

// Both limits are inclusive, and a null pointer leaves that side open. Reading fails when the
// value is outside. Filling hands the limits to the control, but only if the value lies within
// them. The control is the one last prepared, so DDX_DateTimeCtrl for it has to come directly
// before.
void DDV_MinMaxDateTime(CDataExchange* dx, systime& value, const systime* min, const systime* max,
                        const milliseconds& zone) {
  const bool inside = !(min && value.value() < min->value()) && !(max && value.value() > max->value());
  if (dx->m_bSaveAndValidate) {
    if (!inside) fail_with(dx, keloview_text::dateOutOfRange);
    return;
  }
  if (!inside) return;
  CDateTimeCtrl& c = date_time_of(dx, dx->m_idLastControl);
  SYSTEMTIME bounds[2];
  // The flags tell the control which entries of bounds are filled; the other entry is not set.
  UINT flags = 0;
  if (min) {
    bounds[0] = min->zone_time(zone);
    flags |= GDTR_MIN;
  }
  if (max) {
    bounds[1] = max->zone_time(zone);
    flags |= GDTR_MAX;
  }
  c.SetRange(flags, bounds);
}

bool DDX_CBItemDataPtr(CDataExchange* dx, int id, std::uintptr_t& data) {
  dx->PrepareCtrl(id);
  return item_data(dx, dx->controls().combo_box(id), data);
}

// Item data is pointer-sized, so the value goes through a wide copy and reading keeps its low 32
// bits. When filling, the caller's variable is left alone.
bool DDX_CBItemData(CDataExchange* dx, int id, std::uint32_t& data) {
  std::uintptr_t wide = data;
  const bool found = DDX_CBItemDataPtr(dx, id, wide);
  if (dx->m_bSaveAndValidate) data = static_cast<std::uint32_t>(wide);
  return found;
}

bool DDX_LBItemDataPtr(CDataExchange* dx, int id, std::uintptr_t& data) {
  dx->PrepareCtrl(id);
  return item_data(dx, dx->controls().list_box(id), data);
}

bool DDX_LBItemData(CDataExchange* dx, int id, std::uint32_t& data) {
  std::uintptr_t wide = data;
  const bool found = DDX_LBItemDataPtr(dx, id, wide);
  if (dx->m_bSaveAndValidate) data = static_cast<std::uint32_t>(wide);
  return found;
}

void DDX_EnableControl(CDataExchange* dx, int id, bool enable) {
  if (!dx->m_bSaveAndValidate) enable_window(dx->controls().item(id), enable);
}

// Only quiet reading is handled here: text that is no integer fails without a message, and the
// variable changes only after a successful scan. Other cases go to the toolkit.
void DDX_Text(CKeloDataExchangeEx& ex, unsigned id, int& value) {
  CDataExchange* dx = ex.m_pDX;
  if (!(dx->m_bSaveAndValidate && ex.m_quiet)) return kwin::DDX_Text(dx, static_cast<int>(id), value);
  dx->PrepareEditCtrl(static_cast<int>(id));
  int v = 0;
  if (!ScanInt(std16(read_text(dx, static_cast<int>(id), 64)), v)) dx->Fail();
  value = v;
}

void DDV_MinMaxInt(CKeloDataExchangeEx& ex, int value, int min, int max) {
  if (!(ex.m_pDX->m_bSaveAndValidate && ex.m_quiet)) return kwin::DDV_MinMaxInt(ex.m_pDX, value, min, max);
  if (value < min || value > max) ex.m_pDX->Fail();
}

void DDX_Text(CKeloDataExchangeEx& ex, unsigned id, double& value) {
  if (!(ex.m_pDX->m_bSaveAndValidate && ex.m_quiet)) return kwin::DDX_Text(ex.m_pDX, static_cast<int>(id), value);
  // Reached only when reading quietly, where the digits are not used, so the 0 has no effect.
  DDX_Text(ex, id, value, 0);
}

// Three ways: filling formats with the digits, normal reading is the toolkit's with its own
// messages, and quiet reading scans up to 1023 characters and fails silently.
void DDX_Text(CKeloDataExchangeEx& ex, unsigned id, double& value, int digits) {
  CDataExchange* dx = ex.m_pDX;
  if (!dx->m_bSaveAndValidate) return DDX_Text(dx, static_cast<int>(id), value, digits);
  if (!ex.m_quiet) return kwin::DDX_Text(dx, static_cast<int>(id), value);
  dx->PrepareEditCtrl(static_cast<int>(id));
  double v = 0;
  if (!ScanDouble(std16(read_text(dx, static_cast<int>(id), 1024)), v)) dx->Fail();
  value = v;
}

void DDV_MinMaxDouble(CKeloDataExchangeEx& ex, double value, double min, double max) {
  if (!(ex.m_pDX->m_bSaveAndValidate && ex.m_quiet)) return kwin::DDV_MinMaxDouble(ex.m_pDX, value, min, max);
  if (value < min || value > max) ex.m_pDX->Fail();
}

// Zero comes back both for an index without a tab and for a tab whose parameter is 0, so the
// result alone does not tell them apart.
std::uintptr_t GetItemData(CTabCtrl& tabs, int index) {
  TCITEM item;
  item.mask = TCIF_PARAM;
  return tabs.GetItem(index, item) ? static_cast<std::uintptr_t>(item.lParam) : 0;
}

// Colons at the end of the label are dropped so it reads as a name in a message: "Width:" gives
// "Width". A colon followed by a blank stays. A missing label gives an empty name rather than a
// failure.
CKeloString DDV_GetFieldName(CDataExchange* dx, unsigned id) {
  if (!dx->controls().exists(static_cast<int>(id))) return {};
  CKeloString s(std::u16string_view(dx->controls().text(static_cast<int>(id))));
  s.TrimRight(u':');
  return s;
}

}  // namespace Kelo
