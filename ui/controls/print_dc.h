#pragma once
// The print document: a device context over a print target that drives the
// job (document, page, end, abort). A failing step logs its operation and the
// system error code and keeps the first error text for the user; any error
// turns the final end of the document into an abort; the text is shown once,
// by ShowErrorMessage or when the context is destroyed.
//
// Targets: a PDF or PostScript file (make_file_print_target) written through
// a temporary file beside it and renamed at the end, so an aborted or failed
// job never replaces an earlier file; or the page of a GTK print job
// (print_job.h).
#include <functional>
#include <memory>
#include <string>

#include "kernel/foundation/kelo_string.h"
#include "platform/ui/dc.h"
#include "ui/controls/print_layout.h"
#include "ui/keloview_export.h"

typedef struct _cairo cairo_t;
class wxPrintData;

namespace Kelo {

// The user cancelled.
inline constexpr uint32_t error_cancelled = 1223;

// What a print job is sent to. Results as the classic calls give them: above
// 0 on success, else the failure with the thread's last error set.
class KELOVIEW_API print_target {
 public:
  virtual ~print_target();
  virtual print_device_caps caps() const = 0;
  virtual int start_doc(const CKeloString& name) = 0;
  // The page's context, drawn on in device pixels from the printable
  // area's top left.
  virtual int start_page(cairo_t*& page) = 0;
  virtual int end_page() = 0;
  virtual int end_doc() = 0;
  virtual int abort_doc() = 0;

  // Asked while pages are sent; false cancels the job (the step then fails
  // with error_cancelled).
  void set_abort_proc(std::function<bool()> proc) { m_abort_proc = std::move(proc); }

 protected:
  // False when the abort procedure cancels the job (last error set).
  bool keep_going();

 private:
  std::function<bool()> m_abort_proc;
};

// A PDF file, or PostScript when the path ends in ".ps" or ".eps", on the
// paper of the print data (A4 portrait when it names none) at `dpi`.
KELOVIEW_API std::unique_ptr<print_target> make_file_print_target(const std::string& path, const wxPrintData& paper,
                                                                  int dpi = 600);
// The same on a paper given in millimetres.
KELOVIEW_API std::unique_ptr<print_target> make_file_print_target(const std::string& path, double width_mm,
                                                                  double height_mm, int dpi = 600);

// The abort procedure of a job: handles at most 20 waiting events; false
// (cancel the job) when the application was asked to quit, which request
// stays for the main loop.
KELOVIEW_API bool print_abort_proc();

class KELOVIEW_API CKeloPrintDC : public kwin::CDC {
 public:
  enum : unsigned { doc_open = 1, page_open = 2, has_error = 4 };

  // Drives the target; with owns_target the target is deleted with the
  // context, else it stays the caller's.
  CKeloPrintDC(print_target* target, bool owns_target);
  explicit CKeloPrintDC(std::unique_ptr<print_target> target) : CKeloPrintDC(target.release(), true) {}
  ~CKeloPrintDC() override;

  print_device_caps device_caps() const;
  print_target* target() const { return m_target; }
  // The open page's cairo context (device pixels), or null.
  cairo_t* page_context() const { return (m_flags & page_open) ? context() : nullptr; }

  bool StartDocW(const CKeloString& name);
  bool StartPage();
  bool EndPage();
  bool EndDoc(bool abort = false);

  // Keeps the text unless one is pending already; sets the error flag.
  void SetErrorMessage(const CKeloString& text);
  bool ShowErrorMessage();
  bool HasErrors() const { return !m_message.IsEmpty(); }
  void EnableShowMessage(bool show) { m_show_message = show; }
  unsigned flags() const { return m_flags; }
  const CKeloString& error_message() const { return m_message; }

  // The document name of a job that has none.
  static CKeloString GetUntitledString();

 private:
  bool SetError(const char* operation, unsigned text_id, const char16_t* key);
  void show_pending();

  print_target* m_target;
  bool m_owns_target;
  unsigned m_flags = 0;
  CKeloString m_message;
  bool m_show_message = true;
};

}  // namespace Kelo
