/*
 * Keeps message buffers as a stack linked through m_previous, with the static m_current as its
 * top. Print and the static MessageBoxW send a report to that top buffer, and ShowMessage passes
 * the gathered entries to the installed handler or to a modal dialog. Buffers must be destroyed in
 * reverse order of construction, because the destructor just restores the pointer its constructor
 * saved.
 */
#include "ui/controls/log_buffer.h"

#include "kernel/foundation/message_box.h"
#include "platform/ui/window_class.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/log_message_dialog.h"

namespace Kelo {

CKeloLogBuffer* CKeloLogBuffer::m_current = nullptr;
CKeloLogBuffer::MessageHandler CKeloLogBuffer::m_handler = nullptr;

CKeloLogBuffer::CKeloLogBuffer() : m_previous(m_current) { m_current = this; }

CKeloLogBuffer::~CKeloLogBuffer() { m_current = m_previous; }

bool CKeloLogBuffer::Add(LogType type, std::u16string_view text) {
  std::u16string line;
  line.reserve(text.size());
  for (char16_t c : text) {
    if (c == u'\n')
      line += u"; ";
    else
      line += c;
  }
  m_entries.emplace_back(type, std::move(line));
  return true;
}

bool CKeloLogBuffer::HasErrors() const {
  for (const LogData& e : m_entries)
    if (e.type == log_error) return true;
  return false;
}

std::int64_t CKeloLogBuffer::ShowMessage(kwin::UINT buttons) const {
  if (m_entries.empty()) return 1;
  if (m_handler) {
    m_handler(m_entries);
    return 1;
  }
  // The dialog only reads the entries.
  CLogMessageDialog dialog(const_cast<CKeloLogBuffer*>(this), buttons);
  kwin::module_state_scope scope(keloview_module());
  return dialog.DoModal(keloview_resources());
}

bool CKeloLogBuffer::Print(LogType type, std::u16string_view text) {
  if (!m_current) return false;
  return m_current->Add(type, text);
}

int CKeloLogBuffer::MessageBoxW(const char16_t* text, kwin::UINT type) {
  if (!m_current) return KeloMessageBox(text, type);
  // Bits 4 to 7 of type hold the icon: 0x11 & 0xF0 is 0x10, so it is recorded as an error, while
  // 0x31 gives 0x30 and becomes a warning.
  m_current->Add((type & 0xF0) == MB_ICONHAND ? log_error : log_warning, text ? std::u16string_view(text) : u"");
  return -1;
}

CKeloLogBuffer::MessageHandler CKeloLogBuffer::SetMessageHandler(MessageHandler handler) {
  MessageHandler old = m_handler;
  m_handler = handler;
  return old;
}

}  // namespace Kelo
