/*
 * Routes exceptions thrown out of a handler into one message box. GuardedCall sorts them by type
 * and wraps the foreign ones in a temporary on the stack; ProcessHandlerException then asks for
 * the text through the virtual GetErrorMessage. The wrappers keep just a pointer to the caught
 * object, so they must not outlive the catch block that made them.
 */
#include "ui/framework/kelo_exceptions.h"

#include <cstdio>

#include "kernel/foundation/message_box.h"
#include "kernel/foundation/text_utils.h"

namespace Kelo {

namespace {

int write_text(const char16_t* text, char16_t* buffer, kwin::UINT capacity, kwin::UINT* helpContext) {
  // Without a buffer the answer is 0 and helpContext stays untouched; an empty text still answers
  // 1.
  if (!buffer || capacity == 0) return 0;
  if (helpContext) *helpContext = 0;
  Kelo::wcslcpy(buffer, text ? text : u"", capacity);
  return 1;
}

constexpr kwin::UINT message_capacity = 1024;
constexpr kwin::UINT stop_icon = 0x10;

}  // namespace

int CStdException::GetErrorMessage(char16_t* buffer, kwin::UINT capacity, kwin::UINT* helpContext) const {
  const char* what = m_exception ? m_exception->what() : nullptr;
  const CKeloString text = what ? from_utf8(what) : CKeloString();
  return write_text(text.GetString(), buffer, capacity, helpContext);
}

int CComException::GetErrorMessage(char16_t* buffer, kwin::UINT capacity, kwin::UINT* helpContext) const {
  CKeloString text;
  if (m_error) {
    text = m_error->text();
    if (text.IsEmpty()) {
      char code[40];
      // The step through uint32 stops sign extension where long has 64 bits: -2147467259 prints as
      // 0x80004005.
      std::snprintf(code, sizeof code, "Unknown error 0x%0lX", static_cast<unsigned long>(std::uint32_t(m_error->code())));
      text = from_utf8(code);
    }
  }
  return write_text(text.GetString(), buffer, capacity, helpContext);
}

int CMemoryException::GetErrorMessage(char16_t* buffer, kwin::UINT capacity, kwin::UINT* helpContext) const {
  return write_text(KeloOutOfMemoryMessage().GetString(), buffer, capacity, helpContext);
}

void AfxThrowMemoryException() {
  // One shared object, built with auto-delete off because every later throw uses it again.
  static CMemoryException* instance = new CMemoryException(false);
  throw static_cast<kwin::CException*>(instance);
}

void ProcessHandlerException(const kwin::CException& e, const std::function<int(const char16_t*, kwin::UINT)>& box) {
  char16_t message[message_capacity] = {};
  if (!e.GetErrorMessage(message, message_capacity)) return;
  if (box) box(message, stop_icon);
}

void GuardedCall(const std::function<void()>& call, const std::function<int(const char16_t*, kwin::UINT)>& box) {
  try {
    call();
  } catch (kwin::CException* e) {
    if (e) {
      ProcessHandlerException(*e, box);
      e->Delete();
    }
  } catch (const dom::dom_error& e) {
    ProcessHandlerException(CComException(&e), box);
  } catch (const std::bad_alloc&) {
    ProcessHandlerException(CMemoryException(false), box);
  } catch (const std::exception& e) {
    ProcessHandlerException(CStdException(&e), box);
  }
}

}  // namespace Kelo
