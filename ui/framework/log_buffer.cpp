/*
 * Collects messages during an operation and presents them together, through an installed handler
 * or else a modal dialog. The handler is one process-wide pointer that is not owned, so it must
 * stay alive until it is replaced.
 */
#include "ui/framework/log_buffer.h"

#include "platform/ui/window_class.h"
#include "ui/controls/log_message_dialog.h"
#include "ui/framework/keloview_resources.h"

namespace Kelo {

namespace {
IKeloLogMessageHandler* g_handler = nullptr;
}

CKeloLogBuffer::~CKeloLogBuffer() = default;

int CKeloLogBuffer::MessageBoxW(const std::u16string& text, const std::u16string&, kwin::UINT type) {
  // The mask keeps the icon bits alone: type 0x14 gives 0x10 and counts as an error.
  Add((type & 0xF0) == MB_ICONHAND ? log_error : log_info, text);
  return kwin::IDOK;
}

bool CKeloLogBuffer::HasErrors() const {
  for (const LogData& e : m_entries)
    if (e.type == log_error) return true;
  return false;
}

int CKeloLogBuffer::ShowMessage(kwin::UINT buttons) {
  if (m_entries.empty()) return 1;
  if (g_handler) {
    g_handler->OnLogMessage(*this, buttons);
    return 1;
  }
  CLogMessageDialog dialog(this, buttons);
  // Stays in force during DoModal, so that the dialog template is looked up under this library's
  // module.
  kwin::module_state_scope scope(keloview_module());
  return static_cast<int>(dialog.DoModal(keloview_resources()));
}

IKeloLogMessageHandler* CKeloLogBuffer::SetMessageHandler(IKeloLogMessageHandler* handler) {
  IKeloLogMessageHandler* old = g_handler;
  g_handler = handler;
  return old;
}

}  // namespace Kelo
