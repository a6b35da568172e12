#pragma once
// The framework exceptions that stand for standard-library and XML-layer
// exceptions escaping an event handler, the out-of-memory exception, and the
// guard that turns all of them into the framework's error box so that the
// program runs on.
#include <exception>
#include <functional>
#include <new>

#include "kernel/dom/dom.h"
#include "platform/ui/exceptions.h"
#include "ui/keloview_export.h"

namespace Kelo {

// Wraps a caught std::exception; its message is what() (empty when null).
class KELOVIEW_API CStdException : public kwin::CException {
 public:
  explicit CStdException(const std::exception* e) : CException(false), m_exception(e) {}
  int GetErrorMessage(char16_t* buffer, kwin::UINT capacity, kwin::UINT* helpContext = nullptr) const override;
  const std::exception* exception() const { return m_exception; }

 private:
  const std::exception* m_exception;
};

// Wraps a caught error of the XML layer (the platform's COM-style error):
// its message, else the code's text.
class KELOVIEW_API CComException : public kwin::CException {
 public:
  explicit CComException(const dom::dom_error* e) : CException(false), m_error(e) {}
  int GetErrorMessage(char16_t* buffer, kwin::UINT capacity, kwin::UINT* helpContext = nullptr) const override;

 private:
  const dom::dom_error* m_error;
};

// Memory ran out; the message is the kernel's out-of-memory text.
class KELOVIEW_API CMemoryException : public kwin::CException {
 public:
  explicit CMemoryException(bool autoDelete = true) : CException(autoDelete) {}
  int GetErrorMessage(char16_t* buffer, kwin::UINT capacity, kwin::UINT* helpContext = nullptr) const override;
};

[[noreturn]] KELOVIEW_API void AfxThrowMemoryException();

// Shows an exception that escaped an event handler the framework's way: its
// message in a stop box through `box` (the application's message box); an
// exception without a message (a user's cancel) shows nothing.
KELOVIEW_API void ProcessHandlerException(const kwin::CException& e,
                                          const std::function<int(const char16_t*, kwin::UINT)>& box);

// Runs `call`; a framework exception (deleted afterwards), an XML-layer
// error, std::bad_alloc or any other std::exception that escapes it is
// processed as above. Other exceptions pass.
KELOVIEW_API void GuardedCall(const std::function<void()>& call,
                              const std::function<int(const char16_t*, kwin::UINT)>& box);

}  // namespace Kelo
