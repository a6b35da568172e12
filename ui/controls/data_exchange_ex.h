#pragma once
// The library's own dialog data exchange and validation: optional numbers
// with a precision, path names, check states as bools, dates and times,
// item data of combo and list boxes, range checks with open or closed
// bounds, string checks, and a quiet variant that fails without messages.
// Messages are the library's resource texts, shown with KeloMessageBox as
// warnings; then the exchange fails with the focus on the control.
#include <cstdint>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/systime.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/spin_ctrl.h"
#include "platform/ui/tab_ctrl.h"
#include "ui/keloview_export.h"

namespace Kelo {

using kwin::CDataExchange;

// An exchange whose functions, while saving with the quiet flag set, fail
// without a message.
class KELOVIEW_API CKeloDataExchangeEx {
 public:
  CKeloDataExchangeEx(CDataExchange* dx, bool quiet) : m_pDX(dx), m_quiet(quiet) {}
  CDataExchange* m_pDX;
  bool m_quiet;
};

KELOVIEW_API void DDX_Number(CDataExchange* dx, int id, double& value, int digits, double nullValue, bool required);
KELOVIEW_API void DDX_Spin(CDataExchange* dx, unsigned id, kwin::CSpinButtonCtrl& spin, int min, int max);
KELOVIEW_API void DDV_LimitText(CDataExchange* dx, int id, int max);
KELOVIEW_API void DDV_Trim(CDataExchange* dx, CKeloString& value);
KELOVIEW_API void DDV_Trim(CDataExchange* dx, CKeloString& value, char16_t ch);
KELOVIEW_API void DDV_Trim(CDataExchange* dx, CKeloString& value, const char16_t* chars);
KELOVIEW_API void DDV_NonEmptyString(CDataExchange* dx, const CKeloString& value, const char16_t* fieldName);
KELOVIEW_API void DDV_NonEmptyString(CDataExchange* dx, const CKeloString& value, unsigned labelId);
KELOVIEW_API void DDV_NonEmptyPathName(CDataExchange* dx, const pathname& value, const char16_t* fieldName);
KELOVIEW_API void DDV_NonEmptyPathName(CDataExchange* dx, const pathname& value, unsigned labelId);
KELOVIEW_API void DDV_NonWhiteString(CDataExchange* dx, CKeloString& value, const char16_t* fieldName);
KELOVIEW_API void DDV_NonWhiteString(CDataExchange* dx, CKeloString& value, unsigned labelId);
KELOVIEW_API void DDX_Text(CDataExchange* dx, int id, float& value, int digits);
KELOVIEW_API void DDX_Text(CDataExchange* dx, int id, double& value, int digits);
KELOVIEW_API void DDX_PathName(CDataExchange* dx, int id, pathname& value, const pathname& base, bool relative);
KELOVIEW_API void DDX_Check(CDataExchange* dx, int id, bool& value);

KELOVIEW_API void DDV_GTLTDouble(CDataExchange* dx, const double& value, double min, double max);
KELOVIEW_API void DDV_GELTDouble(CDataExchange* dx, const double& value, double min, double max);
KELOVIEW_API void DDV_GTLEDouble(CDataExchange* dx, const double& value, double min, double max);
KELOVIEW_API void DDV_GELEDouble(CDataExchange* dx, const double& value, double min, double max);
// A value equal to nullValue (not NaN) always passes.
KELOVIEW_API void DDV_GTLTDouble(CDataExchange* dx, const double& value, double min, double max, double nullValue);
KELOVIEW_API void DDV_GELTDouble(CDataExchange* dx, const double& value, double min, double max, double nullValue);
KELOVIEW_API void DDV_GTLEDouble(CDataExchange* dx, const double& value, double min, double max, double nullValue);
KELOVIEW_API void DDV_GELEDouble(CDataExchange* dx, const double& value, double min, double max, double nullValue);

KELOVIEW_API void DDX_DateTimeCtrl(CDataExchange* dx, int id, systime& value, const milliseconds& zone);
KELOVIEW_API void DDX_DTSetFormat(CDataExchange* dx, int id, const char16_t* format);
KELOVIEW_API void DDV_MinMaxDateTime(CDataExchange* dx, systime& value, const systime* min, const systime* max,
                                     const milliseconds& zone);

KELOVIEW_API bool DDX_CBItemDataPtr(CDataExchange* dx, int id, std::uintptr_t& data);
KELOVIEW_API bool DDX_CBItemData(CDataExchange* dx, int id, std::uint32_t& data);
KELOVIEW_API bool DDX_LBItemDataPtr(CDataExchange* dx, int id, std::uintptr_t& data);
KELOVIEW_API bool DDX_LBItemData(CDataExchange* dx, int id, std::uint32_t& data);
KELOVIEW_API void DDX_EnableControl(CDataExchange* dx, int id, bool enable);

KELOVIEW_API void DDX_Text(CKeloDataExchangeEx& dx, unsigned id, int& value);
KELOVIEW_API void DDV_MinMaxInt(CKeloDataExchangeEx& dx, int value, int min, int max);
KELOVIEW_API void DDX_Text(CKeloDataExchangeEx& dx, unsigned id, double& value);
KELOVIEW_API void DDX_Text(CKeloDataExchangeEx& dx, unsigned id, double& value, int digits);
KELOVIEW_API void DDV_MinMaxDouble(CKeloDataExchangeEx& dx, double value, double min, double max);

// The application value of tab index; 0 when the item cannot be read.
KELOVIEW_API std::uintptr_t GetItemData(kwin::CTabCtrl& tabs, int index);

// The text of control id in the exchange's dialog without trailing ':'
// characters; empty when there is no such control.
KELOVIEW_API CKeloString DDV_GetFieldName(CDataExchange* dx, unsigned id);

}  // namespace Kelo
