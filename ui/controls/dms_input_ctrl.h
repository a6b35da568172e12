#pragma once
// Kelo::CKeloDmsInputCtrl: an angle in degrees, minutes, seconds and
// thousandths of a second with a hemisphere letter, typed into the callback
// fields of a date-time picker (the picker moves between the fields; the
// field rules live in dms_input_fields). A picker with the long-date style
// bit takes a longitude, else a latitude. Kelo::CKeloDateTimeCtrl: a
// labelled date-and-time field for tool bars that tells its parent about
// changes and right-clicks.
#include <cstdint>
#include <string>

#include "kernel/foundation/systime.h"
#include "kernel/foundation/value_types.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/date_time_ctrl.h"
#include "ui/controls/control_templates.h"
#include "ui/controls/dms_input.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloDmsInputCtrl : public kwin::CDateTimeCtrl {
 public:
  // The change notification sent to the parent.
  static constexpr kwin::UINT DMSN_CHANGED = static_cast<kwin::UINT>(-1000);

  // Format and sign letters from the library's resource texts
  // "latlonInputFormat" and "latlonInputNSEW" (defaults when empty).
  CKeloDmsInputCtrl();
  // Given texts, as the resource would give them (tests).
  CKeloDmsInputCtrl(const std::u16string& format, const std::u16string& signLetters);

  void SetValue(const angle_2<double>& value);
  angle_2<double> GetValue() const { return m_fields.get_value(); }
  void SetValid(bool valid);
  bool IsValid() const { return m_fields.valid(); }
  void EnableNotification(bool notify) { m_notify = notify; }
  bool IsLatitude() const { return m_fields.is_latitude(); }
  int MaxDegrees() const { return m_fields.max_degrees(); }

  const dms_input_fields& fields() const { return m_fields; }
  const std::u16string& format() const { return m_format; }
  const std::u16string& picker_format() const { return m_pickerFormat; }
  int format_counter() const { return m_formatCounter; }

  void PreSubclassWindow() override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  void InitFormat();
  kwin::LRESULT OnNotifyReflect(kwin::NMHDR* header);
  void OnDeltaPos(int delta);
  void NotifyChanged();
  void EndInput();
  void Repaint();

  dms_input_fields m_fields;
  std::u16string m_format;
  std::u16string m_pickerFormat;
  int m_formatCounter = 0;
  bool m_notify = false;
};

// Binds the dialog's picker to the control (once), then fills it with the
// angle or reads the angle back.
KELOVIEW_API void DDX_DMSInput(kwin::CDataExchange* dx, kwin::UINT id, CKeloDmsInputCtrl& ctrl,
                               angle_2<double>& value);

class KELOVIEW_API CKeloDateTimeCtrl : public kwin::CDateTimeCtrl {
 public:
  enum format { format_datetime = 0 };
  // The record of the change notification.
  static constexpr kwin::UINT DTN_KELO_CHANGED = static_cast<kwin::UINT>(-3100);
  struct NMKELODATETIME {
    kwin::NMHDR hdr;
    std::int64_t value = 0;  // systime milliseconds
    bool flag = false;
  };
  static constexpr const char16_t* display_format = u"yyy/MM/dd HH:mm";

  CKeloDateTimeCtrl();
  ~CKeloDateTimeCtrl() override;

  // rect holds the label and the picker together.
  bool create(const kwin::RECT& rect, kwin::HWND parent, kwin::UINT id);
  bool set_datetime(const systime& value);
  systime get_datetime() const { return m_value; }
  void set_label(const std::u16string& text);
  // The picker's previous disabled state.
  bool EnableWindow(bool enable);
  CKeloColorStatic& label() { return m_label; }

  static int calc_width(const format& f, bool withLabel, bool reserved, const std::u16string& label);

  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 protected:
  void notify_parent(int code, const systime& value, bool flag);

 private:
  CKeloColorStatic m_label;
  systime m_value{0};
};

}  // namespace Kelo
