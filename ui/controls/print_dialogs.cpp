#include "ui/controls/print_dialogs.h"

#include <cairo.h>
#include <dlfcn.h>
#include <wx/app.h>
#include <wx/dc.h>
#include <wx/gtk/print.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/window.h>

#include <cmath>

#include "kernel/foundation/last_error.h"
#include "kernel/foundation/message_box.h"
#include "platform/ui/data_exchange.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/do_events.h"
#include "ui/controls/progress_icon.h"

namespace Kelo {

namespace {

wxString to_wx(const CKeloString& s) {
  wxString out;
  for (int i = 0; i < s.GetLength(); ++i) out += wxUniChar(unsigned(s[i]));
  return out;
}

// The page of a GTK print job as a print target: the job owns document and
// pages, so starting them only hands over its context; an abort makes the
// page answer false, which cancels the job.
class gtk_page_target : public print_target {
 public:
  explicit gtk_page_target(wxPrintout& printout) : m_printout(printout) {}
  bool aborted = false;

  print_device_caps caps() const override {
    print_device_caps c;
    int w = 0, h = 0, ppi_x = 0, ppi_y = 0;
    m_printout.GetPageSizePixels(&w, &h);
    m_printout.GetPPIPrinter(&ppi_x, &ppi_y);
    const wxRect paper = m_printout.GetPaperRectPixels();
    c.horzres = w, c.vertres = h;
    c.logpixelsx = ppi_x, c.logpixelsy = ppi_y;
    c.physical_width = paper.width, c.physical_height = paper.height;
    c.physical_offset_x = -paper.x, c.physical_offset_y = -paper.y;
    // The toolkit gives the whole paper as the page, but GTK moves the
    // page's context to the printable area: where the context starts on
    // the paper is its own offset, in the page's pixels.
    if (wxDC* dc = m_printout.GetDC())
      if (auto* cr = static_cast<cairo_t*>(dc->GetHandle())) {
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        if (m.xx > 0 && m.yy > 0 && m.xy == 0 && m.yx == 0) {
          c.physical_offset_x += int(std::lround(m.x0 / m.xx));
          c.physical_offset_y += int(std::lround(m.y0 / m.yy));
        }
      }
    return c;
  }
  int start_doc(const CKeloString&) override { return 1; }
  int start_page(cairo_t*& page) override {
    wxDC* dc = m_printout.GetDC();
    page = dc ? static_cast<cairo_t*>(dc->GetHandle()) : nullptr;
    if (!page) set_last_error(win_error::invalid_handle);
    return page ? 1 : -1;
  }
  int end_page() override { return keep_going() ? 1 : -1; }
  int end_doc() override { return 1; }
  int abort_doc() override {
    aborted = true;
    return 1;
  }

 private:
  wxPrintout& m_printout;
};

// Cancels the GTK print operation of the printer's job, so that an aborted
// page is not sent (the toolkit goes on whatever the page answers).
void cancel_gtk_job(wxPrinter& printer) {
  auto* native = dynamic_cast<wxGtkPrintNativeData*>(printer.GetPrintDialogData().GetPrintData().GetNativeData());
  using cancel_fn = void (*)(void*);
  static const auto cancel = reinterpret_cast<cancel_fn>(dlsym(RTLD_DEFAULT, "gtk_print_operation_cancel"));
  if (native && native->GetPrintJob() && cancel) cancel(native->GetPrintJob());
}

class job_printout : public wxPrintout {
 public:
  job_printout(wxPrinter& printer, const CKeloString& name, const std::function<void(CKeloPrintDC&)>& job)
      : wxPrintout(to_wx(name)), m_printer(printer), m_job(job) {}
  bool ran = false, aborted = false;

  bool HasPage(int page) override { return page == 1; }
  void GetPageInfo(int* min_page, int* max_page, int* from, int* to) override {
    *min_page = *max_page = *from = *to = 1;
  }
  bool OnPrintPage(int) override {
    gtk_page_target target(*this);
    {
      CKeloPrintDC dc(&target, false);
      m_job(dc);
    }
    ran = true;
    aborted = target.aborted;
    if (aborted) cancel_gtk_job(m_printer);
    return !aborted;
  }

 private:
  wxPrinter& m_printer;
  const std::function<void(CKeloPrintDC&)>& m_job;
};

// Print data made before the toolkit's printing started (the application
// object's own) carries the generic native part, which the GTK printer takes
// for its own and crashes on: its settings go into data of the GTK kind.
void print_data_for_gtk(wxPrintDialogData& data) {
  const wxPrintData& old = data.GetPrintData();
  if (dynamic_cast<wxGtkPrintNativeData*>(old.GetNativeData())) return;
  wxPrintData fresh;
  fresh.SetPrinterName(old.GetPrinterName());
  fresh.SetPaperId(old.GetPaperId());
  if (old.GetPaperId() == wxPAPER_NONE) fresh.SetPaperSize(old.GetPaperSize());
  fresh.SetOrientation(old.GetOrientation());
  fresh.SetNoCopies(old.GetNoCopies());
  fresh.SetCollate(old.GetCollate());
  fresh.SetColour(old.GetColour());
  fresh.SetDuplex(old.GetDuplex());
  fresh.SetQuality(old.GetQuality());
  fresh.SetFilename(old.GetFilename());
  fresh.SetPrintMode(old.GetPrintMode());
  data.SetPrintData(fresh);
}

}  // namespace

CKeloPrintDialog::CKeloPrintDialog(bool print_setup_only, unsigned long flags, wxWindow* parent)
    : m_parent(parent), m_setup_only(print_setup_only) {
  m_data.EnableSelection(!(flags & PD_NOSELECTION));
  m_data.EnablePageNumbers(!(flags & PD_NOPAGENUMS));
  m_data.SetPrintToFile(flags & PD_PRINTTOFILE);
  m_data.SetAllPages(true);
  m_data.SetMinPage(1);
  m_data.SetMaxPage(1);
}

CKeloPrintDialog::~CKeloPrintDialog() = default;

int CKeloPrintDialog::DoModal() {
  print_data_for_gtk(m_data);
  if (m_setup_only) {
    // The printer's paper and orientation only.
    wxPageSetupDialogData setup(m_data.GetPrintData());
    wxPageSetupDialog dialog(m_parent, &setup);
    if (dialog.ShowModal() != wxID_OK) {
      set_last_error(error_cancelled);
      return IDCANCEL;
    }
    m_data.SetPrintData(dialog.GetPageSetupDialogData().GetPrintData());
    return IDOK;
  }
  wxPrintDialog dialog(m_parent, &m_data);
  if (dialog.ShowModal() != wxID_OK) {
    set_last_error(error_cancelled);
    return IDCANCEL;
  }
  m_data = dialog.GetPrintDialogData();
  return IDOK;
}

bool run_print_job(const wxPrintDialogData& data, const CKeloString& name,
                   const std::function<void(CKeloPrintDC&)>& job, bool show_dialog, wxWindow* parent) {
  wxPrintDialogData copy(data);
  print_data_for_gtk(copy);
  wxPrinter printer(&copy);
  job_printout printout(printer, name.IsEmpty() ? CKeloPrintDC::GetUntitledString() : name, job);
  const bool sent = printer.Print(parent, &printout, show_dialog);
  if (!sent && wxPrinter::GetLastError() == wxPRINTER_CANCELLED) set_last_error(error_cancelled);
  return sent && printout.ran && !printout.aborted;
}

bool print_abort_proc() {
  for (int handled = 0; handled < 20; ++handled) {
    const int result = PumpOneEvent();
    // The quit request stays posted for the main loop.
    if (result == pump_quit) return false;
    if (result == pump_empty) break;
  }
  return true;
}

CKeloPrintingDialog::CKeloPrintingDialog() = default;

CKeloPrintingDialog::~CKeloPrintingDialog() {
  enable_main_window();
  if (GetWxWindow()) CDialog::DestroyWindow();
  if (m_icon) DestroyProgressIcon(m_icon);
}

bool CKeloPrintingDialog::Create(CKeloPrintDC& printer, wxWindow* parent) {
  if (print_target* target = printer.target()) target->set_abort_proc(&print_abort_proc);
  wxWindow* main = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  if (main && main->IsEnabled()) {
    main->Disable();
    m_disabled = main;
  }
  if (!CKeloDialog::Create(template_id, &keloview_resources(), parent)) return false;
  if (wxWindow* self = GetWxWindow()) {
    self->Show();
    self->Update();
  }
  return GetWxWindow() != nullptr;
}

bool CKeloPrintingDialog::DestroyWindow() {
  enable_main_window();
  return CDialog::DestroyWindow();
}

void CKeloPrintingDialog::enable_main_window() {
  if (m_disabled) m_disabled->Enable();
  m_disabled = nullptr;
}

bool CKeloPrintingDialog::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  if (wxWindow* self = GetWxWindow()) self->CentreOnParent();
  if (kwin::HWND icon = GetDlgItem(icon_id)) {
    m_icon = LoadProgressIcon(102, 32);
    if (m_icon) SetProgressIcon(icon, m_icon);
  }
  return true;
}

void CKeloPrintingDialog::DoDataExchange(kwin::CDataExchange* dx) {
  std::u16string text(title.GetString(), size_t(title.GetLength()));
  kwin::DDX_Text(dx, title_id, text);
  title = CKeloString(text.c_str());
}

}  // namespace Kelo
