#pragma once
// The date-time picker: our own window that shows a date and time in a
// display format (y, M, d, H, m, s with their widths, quoted literals),
// moves between its fields with Left and Right, steps the field under the
// caret with Up and Down, takes typed digits, keeps the value within a
// range and tells its parent about changes (WM_NOTIFY, DTN_DATETIMECHANGE).
// CDateTimeCtrl is the object code holds over such a window; its operations
// are virtual so that logic is tested without one.
#include <string>

#include "kernel/foundation/systime.h"
#include "platform/ui/control_codes.h"
#include "platform/ui/kwin_export.h"
#include "platform/ui/window.h"

class wxWindow;
class wxDC;

namespace kwin {

using SYSTEMTIME = Kelo::dt;

constexpr UINT GDTR_MIN = 1, GDTR_MAX = 2;
constexpr UINT DTN_DATETIMECHANGE = static_cast<UINT>(-759);
constexpr UINT DTN_WMKEYDOWN = static_cast<UINT>(-744), DTN_FORMAT = static_cast<UINT>(-743),
               DTN_FORMATQUERY = static_cast<UINT>(-742);
constexpr DWORD DTS_UPDOWN = 0x1, DTS_SHOWNONE = 0x2, DTS_LONGDATEFORMAT = 0x4;
// The id of the picker's spin child.
constexpr int DTP_SPIN_ID = 1000;

struct NMDATETIMEFORMATQUERY {
  NMHDR nmhdr;
  const char16_t* pszFormat = nullptr;  // the callback field's letters
  SIZE szMax;
};
struct NMDATETIMEFORMAT {
  NMHDR nmhdr;
  const char16_t* pszFormat = nullptr;
  SYSTEMTIME st;
  const char16_t* pszDisplay = nullptr;  // null: szDisplay
  char16_t szDisplay[64] = {};
};
struct NMDATETIMEWMKEYDOWN {
  NMHDR nmhdr;
  int nVirtKey = 0;
  const char16_t* pszFormat = nullptr;
  SYSTEMTIME st;
};

KWIN_API wxWindow* CreateDateTimePicker(wxWindow* parent, int id, const RECT& rect, DWORD style);
// Draws the picker's fields (not its spin child) on a context of the
// client's size; false for a window that is no picker.
KWIN_API bool PaintDateTimePicker(HWND hwnd, wxDC& dc);

class KWIN_API CDateTimeCtrl : public CWnd {
 public:
  virtual bool GetTime(SYSTEMTIME& out) const;
  virtual bool SetTime(const SYSTEMTIME& value);
  // flags: GDTR_MIN and GDTR_MAX say which of the two bounds to set.
  virtual bool SetRange(UINT flags, const SYSTEMTIME* bounds);
  virtual UINT GetRange(SYSTEMTIME* bounds) const;
  virtual bool SetFormat(const std::u16string& format);
  // The text shown.
  virtual std::u16string GetDisplayText() const;
  bool SubclassDlgItem(int id, const CWnd& parent);
  // The picker's own handling of keys, clicks, focus and its spin child.
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

// The text of a value in a display format (no locale: numbers only).
KWIN_API std::u16string FormatDateTime(const std::u16string& format, const SYSTEMTIME& value);

}  // namespace kwin
