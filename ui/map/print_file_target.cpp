// The file target of print jobs: PDF or PostScript pages on cairo, written
// into a temporary file beside the target and renamed when the document ends.
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>

#include <wx/cmndata.h>
#include <wx/paper.h>

#include "kernel/foundation/last_error.h"
#include "ui/controls/print_dc.h"

namespace Kelo {

namespace {

// Only s is lowered, so the suffix must be given in lower case: "PLOT.PS" matches ".ps". The cast
// keeps bytes above 127 from reaching tolower as negative values, which is undefined.
bool ends_with(const std::string& s, const char* suffix) {
  const std::string x(suffix);
  if (s.size() < x.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - x.size() + i])) != x[i]) return false;
  return true;
}

// A non-null m_surface means that a document is open: start_doc opens it, and end_doc or abort_doc
// closes it. Failures return -1, mostly through fail(), which also sets the last error. A failed
// page leaves the document open, so it still has to be ended or aborted.
class file_print_target : public print_target {
 public:
  file_print_target(const std::string& path, double width_mm, double height_mm, int dpi)
      : m_path(path), m_width_mm(width_mm), m_height_mm(height_mm), m_dpi(dpi),
        m_postscript(ends_with(path, ".ps") || ends_with(path, ".eps")) {}
  ~file_print_target() override {
    // A document that was never ended is dropped, so a half-written job does not replace the
    // target.
    if (m_surface) abort_doc();
  }

  print_device_caps caps() const override {
    print_device_caps c;
    // Rounded to the nearest pixel: 210 mm at 600 dpi is 4960.6, so 4961. Printable and physical
    // sizes are equal because a file has no unprintable margin.
    c.horzres = c.physical_width = int(m_width_mm * m_dpi / 25.4 + 0.5);
    c.vertres = c.physical_height = int(m_height_mm * m_dpi / 25.4 + 0.5);
    c.logpixelsx = c.logpixelsy = m_dpi;
    return c;
  }

  int start_doc(const CKeloString&) override {
    if (m_surface) return fail(win_error::invalid_parameter);
    // The process id keeps two processes from sharing a temporary file, and the same directory
    // keeps the later rename within one file system.
    m_temp = m_path + ".tmp" + std::to_string(::getpid());
    m_file = std::fopen(m_temp.c_str(), "wb");
    if (!m_file) return fail(win32_error_from_errno(errno));
    // Cairo takes these page sizes in points, 1/72 inch: 210 mm is about 595.3. The device scale
    // below is 0.12 at 600 dpi, which brings 4961 pixels back to that width.
    const double w = m_width_mm * 72 / 25.4, h = m_height_mm * 72 / 25.4;
    m_surface = m_postscript ? cairo_ps_surface_create_for_stream(&write, this, w, h)
                             : cairo_pdf_surface_create_for_stream(&write, this, w, h);
    // Cairo reports failure through the status of a surface that is never null, so a null test
    // would miss it.
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
      discard();
      return fail(win_error::not_enough_memory);
    }
    // One unit is one device pixel.
    cairo_surface_set_device_scale(m_surface, 72.0 / m_dpi, 72.0 / m_dpi);
    m_cr = cairo_create(m_surface);
    return 1;
  }

  int start_page(cairo_t*& page) override {
    if (!m_cr) return fail(win_error::invalid_handle);
    // Paired with the restore in end_page, so a page's clip and transformation don't reach the
    // next one. The caller only borrows the context.
    cairo_save(m_cr);
    page = m_cr;
    return 1;
  }

  int end_page() override {
    if (!m_cr) return fail(win_error::invalid_handle);
    cairo_restore(m_cr);
    if (!keep_going()) return -1;
    cairo_show_page(m_cr);
    // The stored write error is checked first because it keeps the system's reason, which cairo's
    // status does not.
    if (m_write_error) return fail(m_write_error);
    return cairo_status(m_cr) == CAIRO_STATUS_SUCCESS ? 1 : fail(win_error::gen_failure);
  }

  int end_doc() override {
    if (!m_surface) return fail(win_error::invalid_handle);
    cairo_destroy(m_cr);
    m_cr = nullptr;
    // Finishing writes the remaining output through write(), so the file must still be open; the
    // status is read before the surface is destroyed.
    cairo_surface_finish(m_surface);
    const bool drawn = cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(m_surface);
    m_surface = nullptr;
    uint32_t error = m_write_error ? m_write_error : drawn ? 0 : win_error::gen_failure;
    // Closing flushes the stdio buffer and can be the first place where a full disk shows. An
    // earlier error is kept.
    if (std::fclose(m_file) != 0 && !error) error = win32_error_from_errno(errno);
    m_file = nullptr;
    // The target is replaced only after everything was written and closed without error.
    if (!error && std::rename(m_temp.c_str(), m_path.c_str()) != 0) error = win32_error_from_errno(errno);
    if (error) {
      std::remove(m_temp.c_str());
      return fail(error);
    }
    return 1;
  }

  int abort_doc() override {
    if (!m_surface) return fail(win_error::invalid_handle);
    discard();
    return 1;
  }

 private:
  // Cairo's output callback. After the first failure it refuses further data, so m_write_error
  // keeps the original cause.
  static cairo_status_t write(void* self, const unsigned char* data, unsigned int length) {
    auto* t = static_cast<file_print_target*>(self);
    if (t->m_write_error) return CAIRO_STATUS_WRITE_ERROR;
    if (std::fwrite(data, 1, length, t->m_file) != length) {
      t->m_write_error = win32_error_from_errno(errno);
      return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
  }
  static int fail(uint32_t error) {
    set_last_error(error);
    return -1;
  }
  // Drops the document and its temporary file; the target stays untouched.
  void discard() {
    // Finishing the surface may still call write(), so the file is closed after it and removed
    // last.
    if (m_cr) cairo_destroy(m_cr);
    m_cr = nullptr;
    if (m_surface) {
      cairo_surface_finish(m_surface);
      cairo_surface_destroy(m_surface);
    }
    m_surface = nullptr;
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    std::remove(m_temp.c_str());
  }

  std::string m_path, m_temp;
  double m_width_mm, m_height_mm;
  int m_dpi;
  bool m_postscript;
  std::FILE* m_file = nullptr;
  cairo_surface_t* m_surface = nullptr;
  cairo_t* m_cr = nullptr;
  uint32_t m_write_error = 0;
};

}  // namespace

std::unique_ptr<print_target> make_file_print_target(const std::string& path, double width_mm, double height_mm,
                                                     int dpi) {
  return std::make_unique<file_print_target>(path, width_mm, height_mm, dpi);
}

// Uses the explicit paper size in millimetres if there is one, then the size of the paper id, and
// otherwise A4.
std::unique_ptr<print_target> make_file_print_target(const std::string& path, const wxPrintData& paper, int dpi) {
  double w = 210, h = 297;
  const wxSize size = paper.GetPaperSize();
  if (size.x > 0 && size.y > 0) {
    w = size.x, h = size.y;
  } else if (paper.GetPaperId() != wxPAPER_NONE && wxThePrintPaperDatabase) {
    if (const wxPrintPaperType* type = wxThePrintPaperDatabase->FindPaperType(paper.GetPaperId())) {
      // Tenths of a millimetre.
      w = type->GetWidth() / 10.0, h = type->GetHeight() / 10.0;
    }
  }
  // Brought to portrait first so that a size already given as landscape isn't turned back: 297 x
  // 210 becomes 210 x 297, then 297 x 210 again for landscape.
  if (w > h) std::swap(w, h);
  if (paper.GetOrientation() == wxLANDSCAPE) std::swap(w, h);
  return make_file_print_target(path, w, h, dpi);
}

}  // namespace Kelo
