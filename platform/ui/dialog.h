#pragma once
// kwin::CDialog: a dialog object over a toolkit dialog window made from a
// dialog template (dialog units, styles, control classes, ids, texts, font).
// The object outlives its windows: DoModal makes a window, runs it and
// destroys it, so the same object can run again. Controls are made by class:
// static, buttons, check and radio boxes, group boxes, edits, combo and list
// boxes and progress bars on the toolkit's own controls, the list view on
// ours. Enter presses the default button, Esc cancels, Tab moves through the
// controls in template order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/dialog_template.h"
#include "platform/ui/kwin_export.h"
#include "platform/ui/window.h"

class wxWindow;
class wxFont;

namespace kwin {

class CDataExchange;

// Messages the dialog window sends for toolkit events: the control
// notification codes of edits and list and combo boxes.
constexpr UINT EN_CHANGE = 0x0300, CBN_SELCHANGE = 1, LBN_SELCHANGE = 1;

class KWIN_API CDialog : public CWnd {
 public:
  CDialog() = default;
  CDialog(unsigned templateId, wxWindow* parent) : m_lpszTemplateName(templateId), m_pParentWnd(parent) {}
  CDialog(const char16_t* templateName, wxWindow* parent);
  ~CDialog() override;

  // Modeless windows.
  bool CreateIndirect(const std::uint8_t* data, std::size_t size, wxWindow* parent);
  bool Create(const char16_t* name, wxWindow* parent);
  bool Create(unsigned id, wxWindow* parent) { return CreateFromId(id, parent); }
  bool DestroyWindow();

  // Runs the template in memory when one is set, else the named template.
  virtual std::intptr_t DoModal();
  void EndDialog(int result);
  bool IsModal() const { return m_modal; }

  // Fills the controls from the members; OnOK reads them back and stays
  // open when an exchange fails.
  virtual bool OnInitDialog();
  virtual void DoDataExchange(CDataExchange* dx) { (void)dx; }
  // False when an exchange failed (its message was shown, the focus is on
  // the control).
  bool UpdateData(bool saveAndValidate = true);
  virtual void OnOK() {
    if (UpdateData(true)) EndDialog(IDOK);
  }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
  // The style the window is made with; a dialog that will add a sizing
  // border in its initialisation says so here, as the toolkit fixes the
  // border when the window is made.
  virtual DWORD CreationStyle(DWORD templateStyle) const { return templateStyle; }
  // Asked once at the start of a modal run, while the loop runs.
  virtual bool ContinueModal() { return m_modal; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Pixels of 4 horizontal and 8 vertical dialog units.
  SIZE DialogBaseUnits() const { return m_baseUnits; }
  RECT MapDialogRect(const RECT& r) const;
  const dialog_template& Template() const { return m_template; }
  int DefaultButtonId() const;
  std::u16string GetDlgItemText(int id) const { return kwin::GetWindowText(GetDlgItem(id)); }
  void SetDlgItemText(int id, const std::u16string& text) { kwin::SetWindowText(GetDlgItem(id), text); }

  // An integer resource name or 0, and a template given as bytes.
  std::uintptr_t m_lpszTemplateName = 0;
  std::vector<std::uint8_t> m_hDialogTemplate;

 protected:
  wxWindow* m_pParentWnd = nullptr;

 private:
  bool CreateFromId(unsigned id, wxWindow* parent);
  bool Build(const std::uint8_t* data, std::size_t size, wxWindow* parent, bool modal);
  void ApplyMinTrackSize();

  std::u16string m_templateText;
  dialog_template m_template;
  SIZE m_baseUnits;
  int m_nModalResult = -1;
  bool m_modal = false;
  bool m_ending = false;
  int m_defId = 0;  // set by DM_SETDEFID; 0: the template's
};

// Makes the window of one template item (a predefined class, a registered
// class of ours, else an empty window) at a rectangle in pixels.
KWIN_API wxWindow* CreateControlWindow(wxWindow* parent, const dialog_item& item, const RECT& rect);

// The template's font as a toolkit font (faces resolved through the roles);
// the sans-serif role at 9 points when it has none.
KWIN_API wxFont TemplateFont(const dialog_template& t);
// Dialog base units of a font: average width of the 52 letters, rounded as
// the system rounds it, and the character height.
KWIN_API SIZE FontBaseUnits(const wxFont& font);

}  // namespace kwin
