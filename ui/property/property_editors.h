#pragma once
// The in-place editors of the property grid: windows laid over the active
// value cell, children of the grid with control id 1, in the grid's font.
// Closing an editor applies or drops its content through the value's
// OnDeactivate; losing the focus lets the grid decide whether the row stays
// active.
#include <memory>
#include <string>

#include "kernel/foundation/systime.h"
#include "platform/ui/date_time_ctrl.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/win_types.h"
#include "ui/controls/edit_ctrl.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloPropertyCtrl;
class CKeloPropertyEditValue;

// The edit box of numbers, strings and paths. Tab and Enter close it
// applying, Escape dropping the text; page and arrow keys go to the grid.
class KELOVIEW_API CKeloPropertyEditCtrl : public CKeloEditCtrl {
 public:
  CKeloPropertyEditCtrl(CKeloPropertyCtrl& grid, CKeloPropertyEditValue& value) : m_grid(&grid), m_value(&value) {}
  bool Create(const kwin::RECT& rect, kwin::HWND parent, kwin::UINT id);
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  CKeloPropertyCtrl* m_grid;
  CKeloPropertyEditValue* m_value;
};

// Gives a toolkit window the font of a logical description.
KELOVIEW_API void SetWindowLogFont(kwin::HWND hwnd, const kwin::LOGFONTW& font);
// Closes an editor: the object stops hearing its window, the focus goes
// back to the grid when the editor had it, and window and object are
// deleted once the current message is done (an editor closes from inside
// its own key and focus handlers).
KELOVIEW_API void DestroyPropertyEditor(CKeloPropertyCtrl& grid, kwin::CWnd* editor);

}  // namespace Kelo

namespace Kelo {

class CKeloPropertyDateTime;

// The date-time picker of date-time values, in the picture of the row's
// format, with up-down arrows. Tab and Enter apply, Escape drops the change,
// also inside a dialog (the picker wants every key, as the edit box does);
// losing the focus applies. The duration formats 5 and 6 show the time as
// 1 January 1900 00:00 (universal) plus the duration, with the whole hours
// in a field of their own ("X") that is as wide as their digits; digits
// typed there make the hours (up to the maximum) and Backspace takes the
// last one back.
class KELOVIEW_API CKeloPropertyDateTimeCtrl : public kwin::CDateTimeCtrl {
 public:
  CKeloPropertyDateTimeCtrl(CKeloPropertyCtrl& grid, CKeloPropertyDateTime& value);
  ~CKeloPropertyDateTimeCtrl() override;
  // Over rect enlarged 2 pixels to the left and the top.
  bool Create(const kwin::RECT& rect, kwin::HWND parent, kwin::UINT id, unsigned format);
  bool get_time(systime& out) const;
  bool set_time(systime value);
  void SetMaxHours(int hours) { m_maxHours = hours < 1 ? 1 : hours > 9999 ? 9999 : hours; }
  int max_hours() const { return m_maxHours; }
  unsigned format() const { return m_format; }
  // Digits of the hour field; -1 for formats without one.
  int hour_digits() const { return m_hourDigits; }
  // The editor picture of a format.
  static std::u16string get_fmt_string(unsigned format);
  // The user text of a time in a format.
  static void get_text(systime value, unsigned format, CKeloString& out);
  // Whole hours since 1 January 1900 00:00 of a universal time, and the
  // milliseconds left within the hour; and back.
  static std::int64_t to_hours(const kwin::SYSTEMTIME& st, int& remainder);
  static void to_system_time(kwin::SYSTEMTIME& st, std::int64_t hours, int remainder);

  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  // Shows hours plus remainder and resizes the hour field when its digits change.
  void show_hours(std::int64_t hours, int remainder);
  bool hour_field_key(int key, const kwin::SYSTEMTIME& st);
  // The hours after a digit typed into the hour field.
  std::int64_t typed_hours(std::int64_t hours, int digit);

  CKeloPropertyCtrl* m_grid;
  CKeloPropertyDateTime* m_value;
  unsigned m_format = 0;
  int m_hourDigits = -1;
  int m_maxHours = 9999;
  bool m_spinning = false;  // the picker's own handling of an arrow click runs
  bool m_typingHours = false;  // digits typed into the hour field append
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace Kelo
