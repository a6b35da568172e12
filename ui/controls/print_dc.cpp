/*
 * Drives a print job on a target and remembers its failures. StartDocW, StartPage, EndPage and
 * EndDoc call the target in that order, and m_flags records whether a document and a page are
 * open, so the closing steps know what is left to close. A failing step goes through SetError,
 * which sets has_error; EndDoc then aborts the job instead of ending it.
 */
#include "ui/controls/print_dc.h"

#include "kernel/foundation/last_error.h"
#include "kernel/foundation/message_box.h"
#include "kernel/foundation/syslog.h"
#include "ui/controls/print_texts.h"

namespace Kelo {

print_target::~print_target() = default;

// Without an abort procedure the job goes on.
bool print_target::keep_going() {
  if (!m_abort_proc || m_abort_proc()) return true;
  set_last_error(error_cancelled);
  return false;
}

CKeloPrintDC::CKeloPrintDC(print_target* target, bool owns_target)
    : CDC(external_tag{}), m_target(target), m_owns_target(owns_target) {
  // Nothing to draw on until a page is open.
  set_target_context(nullptr, false);
}

CKeloPrintDC::~CKeloPrintDC() {
  // Closes a page or document still open while the target exists; after an error this aborts the
  // job.
  EndDoc(false);
  set_target_context(nullptr, false);
  if (m_owns_target) delete m_target;
  m_target = nullptr;
  if (m_show_message) show_pending();
}

print_device_caps CKeloPrintDC::device_caps() const { return m_target ? m_target->caps() : print_device_caps{}; }

bool CKeloPrintDC::StartDocW(const CKeloString& name) {
  const int result = m_target ? m_target->start_doc(name) : (set_last_error(win_error::invalid_handle), -1);
  if (result < 1) return SetError("StartDoc", print_text::startDocFailed.id, print_text::startDocFailed.key);
  m_flags |= doc_open;
  return true;
}

bool CKeloPrintDC::StartPage() {
  cairo_t* page = nullptr;
  const int result = m_target && (m_flags & doc_open) ? m_target->start_page(page)
                                                      : (set_last_error(win_error::invalid_handle), -1);
  if (result < 1 || !page) return SetError("StartPage", print_text::startPageFailed.id, print_text::startPageFailed.key);
  m_flags |= page_open;
  set_target_context(page, false);
  return true;
}

bool CKeloPrintDC::EndPage() {
  // Cleared before the target is asked, so that EndDoc does not end the page a second time when
  // this call fails.
  m_flags &= ~unsigned(page_open);
  set_target_context(nullptr, false);
  if (m_target && m_target->end_page() > 0) return true;
  return SetError("EndPage", print_text::endPageFailed.id, print_text::endPageFailed.key);
}

bool CKeloPrintDC::EndDoc(bool abort) {
  // An open flag is set only after a call on the target succeeded, so m_target needs no null check
  // below.
  if (m_flags & page_open) {
    // The job goes on after a failed end of the page.
    m_flags &= ~unsigned(page_open);
    set_target_context(nullptr, false);
    if (m_target->end_page() < 1) SetError("EndPage", print_text::endPageFailed.id, print_text::endPageFailed.key);
  }
  if (!(m_flags & doc_open)) return false;
  m_flags &= ~unsigned(doc_open);
  if (abort || (m_flags & has_error)) {
    if (m_target->abort_doc() < 1) return SetError("AbortDoc", print_text::endDocFailed.id, print_text::endDocFailed.key);
  } else if (m_target->end_doc() < 1) {
    return SetError("EndDoc", print_text::endDocFailed.id, print_text::endDocFailed.key);
  }
  return true;
}

void CKeloPrintDC::SetErrorMessage(const CKeloString& text) {
  if (m_message.IsEmpty()) m_message = text;
  m_flags |= has_error;
}

bool CKeloPrintDC::ShowErrorMessage() {
  if (m_message.IsEmpty()) return false;
  show_pending();
  return true;
}

void CKeloPrintDC::show_pending() {
  if (m_message.IsEmpty()) return;
  // The text is taken out before the box opens, so a call made meanwhile finds nothing pending.
  const CKeloString text = m_message;
  m_message.Empty();
  KeloMessageBox(text.GetString(), MB_ICONEXCLAMATION);
}

CKeloString CKeloPrintDC::GetUntitledString() { return tool_text(print_text::untitled); }

bool CKeloPrintDC::SetError(const char* operation, unsigned text_id, const char16_t* key) {
  // Read first, since logging or the text lookup could change the last error.
  const uint32_t e = get_last_error();
  KeloSysLog(syslog_error, "%s failed: %d\n", operation, int(e));
  // A cancelled job gets no message, but the flag still makes EndDoc abort it.
  if (e != error_cancelled && m_message.IsEmpty()) m_message = tool_services().text(text_id, key);
  m_flags |= has_error;
  return false;
}

}  // namespace Kelo
