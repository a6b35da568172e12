#pragma once
// The dialogs around a print job:
// - CKeloPrintDialog: the toolkit's print dialog (GTK's own, in the user's
//   language); the user's cancel leaves error_cancelled as the last error.
// - CKeloPrintingDialog: a small modeless window naming the document while
//   pages are sent; it disables the main window meanwhile and keeps the
//   application's events flowing through the job's abort procedure.
// - run_print_job: sends the job to the printer chosen in the dialog, drawing
//   on the page the GTK print job gives.
#include <functional>

#include <wx/cmndata.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "kernel/foundation/kelo_string.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/controls/print_dc.h"
#include "ui/keloview_export.h"

class wxWindow;

namespace Kelo {

class KELOVIEW_API CKeloPrintDialog {
 public:
  // The classic option bits that have a meaning here.
  enum : unsigned long { PD_NOSELECTION = 0x4, PD_NOPAGENUMS = 0x8, PD_PRINTTOFILE = 0x20 };

  CKeloPrintDialog(bool print_setup_only, unsigned long flags, wxWindow* parent);
  virtual ~CKeloPrintDialog();

  // IDOK, or IDCANCEL with the last error error_cancelled.
  virtual int DoModal();
  wxPrintDialogData& dialog_data() { return m_data; }
  wxPrintData& print_data() { return m_data.GetPrintData(); }

  // Left empty; callers fall back to CKeloPrintDC::GetUntitledString().
  CKeloString document_title;

 private:
  wxPrintDialogData m_data;
  wxWindow* m_parent;
  bool m_setup_only;
};

// Runs one job on the printer of the print data: the job draws through a
// print DC over the page of the GTK print job (StartDocW, StartPage, ...,
// EndDoc as with any target). With show_dialog the toolkit's print dialog
// comes first. False when the job could not be sent, was cancelled or
// aborted.
KELOVIEW_API bool run_print_job(const wxPrintDialogData& data, const CKeloString& name,
                                const std::function<void(CKeloPrintDC&)>& job, bool show_dialog = false,
                                wxWindow* parent = nullptr);

class KELOVIEW_API CKeloPrintingDialog : public CKeloDialog {
 public:
  enum : unsigned { template_id = 2007, title_id = 3038, icon_id = 3112, message_id = 3103 };

  CKeloPrintingDialog();
  ~CKeloPrintingDialog() override;

  // Installs the abort procedure on the printer, disables the enabled main
  // window and shows the dialog as a child of parent.
  using CKeloDialog::Create;
  bool Create(CKeloPrintDC& printer, wxWindow* parent);
  bool DestroyWindow();

  CKeloString title;
  wxWindow* disabled_window() const { return m_disabled; }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(kwin::CDataExchange* dx) override;
  // Escape leaves the window open.
  void OnCancel() override {}

 private:
  void enable_main_window();

  wxWeakRef<wxWindow> m_disabled;
  kwin::HICON m_icon = nullptr;
};

}  // namespace Kelo
