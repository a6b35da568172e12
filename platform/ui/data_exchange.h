#pragma once
// Dialog data exchange as the class library offers it: a CDataExchange
// carries the direction (m_bSaveAndValidate), the dialog and the last
// prepared control; Fail focuses that control and aborts the exchange with a
// CUserException that the dialog base catches. The controls are reached
// through exchange_controls: the dialog's real windows, or a table of fakes
// in tests. The plain exchange functions (texts, numbers, check boxes,
// ranges) sit here with the class library's parsing and messages.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "kernel/foundation/kelo_string.h"
#include "platform/ui/date_time_ctrl.h"
#include "platform/ui/item_boxes.h"
#include "platform/ui/kwin_export.h"
#include "platform/ui/window.h"

namespace kwin {

// What an exchange reads and writes of a dialog's controls, by id.
class KWIN_API exchange_controls {
 public:
  virtual ~exchange_controls();
  virtual bool exists(int id) const = 0;
  // The control's window; null where there is none (fakes).
  virtual HWND item(int id) const = 0;
  virtual std::u16string text(int id) const = 0;
  virtual void set_text(int id, const std::u16string& text) = 0;
  virtual int check(int id) const = 0;  // BST_*
  virtual void set_check(int id, int state) = 0;
  virtual void limit_text(int id, int max) = 0;
  // Focuses the control; an edit's whole text is selected.
  virtual void focus(int id, bool selectAll) = 0;
  // Null when the control is missing or of another kind.
  virtual CComboBox* combo_box(int id) = 0;
  virtual CListBox* list_box(int id) = 0;
  virtual CDateTimeCtrl* date_time(int id) = 0;
};

// The controls of a dialog window.
class KWIN_API window_controls : public exchange_controls {
 public:
  explicit window_controls(const CWnd& dialog) : m_dialog(dialog) {}
  bool exists(int id) const override;
  HWND item(int id) const override;
  std::u16string text(int id) const override;
  void set_text(int id, const std::u16string& text) override;
  int check(int id) const override;
  void set_check(int id, int state) override;
  void limit_text(int id, int max) override;
  void focus(int id, bool selectAll) override;
  CComboBox* combo_box(int id) override;
  CListBox* list_box(int id) override;
  CDateTimeCtrl* date_time(int id) override;

 private:
  const CWnd& m_dialog;
  std::map<int, std::unique_ptr<CWnd>> m_views;
};

class KWIN_API CDataExchange {
 public:
  // Over the dialog's own windows.
  CDataExchange(CWnd* dialog, bool saveAndValidate);
  CDataExchange(exchange_controls& controls, bool saveAndValidate, CWnd* dialog = nullptr);

  // Records the control as the last one; a missing control raises the
  // invalid-argument exception.
  void PrepareCtrl(int id);
  void PrepareEditCtrl(int id);
  // Focuses the last prepared control and throws CUserException.
  [[noreturn]] void Fail();
  exchange_controls& controls() { return *m_controls; }

  bool m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  int m_idLastControl = 0;
  bool m_bEditLastControl = false;

 private:
  std::unique_ptr<exchange_controls> m_own;
  exchange_controls* m_controls;
};

// Locale-free scanning as the C library's "%d" and "%lf" do: leading blanks
// skipped, the longest number read, anything after it ignored; false when no
// number starts the text.
KWIN_API bool ScanInt(const std::u16string& text, int& out);
KWIN_API bool ScanDouble(const std::u16string& text, double& out);

// A full-width form of a character numbers are written with (the digits,
// '+', '-', '.', ',', '%', 'E' and 'e', as a Japanese input method types
// them; the minus sign U+2212 too) as its ASCII character; any other
// character unchanged.
KWIN_API char16_t NumberCharOf(char16_t c);

// The class library's exchange functions.
KWIN_API void DDX_Text(CDataExchange* dx, int id, std::u16string& value);
KWIN_API void DDX_Text(CDataExchange* dx, int id, int& value);
KWIN_API void DDX_Text(CDataExchange* dx, int id, double& value);
KWIN_API void DDX_Text(CDataExchange* dx, int id, float& value);
KWIN_API void DDX_Check(CDataExchange* dx, int id, int& value);
KWIN_API void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max);
KWIN_API void DDV_MinMaxDouble(CDataExchange* dx, double value, double min, double max);
KWIN_API void DDV_MaxChars(CDataExchange* dx, const std::u16string& value, int max);
// A whole number of the range: what is not one, or is out of the range, is
// refused with the range's prompt, so the field says what it takes.
KWIN_API void DDX_TextInRange(CDataExchange* dx, int id, int& value, int min, int max);

// The prompts the range checks above show, in the user's language, for a
// field checked elsewhere that must say what it takes.
KWIN_API CKeloString IntegerBetweenPrompt(long long min, long long max);
KWIN_API CKeloString NumberBetweenPrompt(double min, double max);
// "Please enter an integer." and "Please enter a number.", for a field with
// no range of its own.
KWIN_API CKeloString IntegerPrompt();
KWIN_API CKeloString NumberPrompt();

}  // namespace kwin
