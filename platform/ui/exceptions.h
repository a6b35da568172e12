#pragma once
// The class library's exceptions, thrown by pointer: the catcher calls
// Delete, which frees the object unless it was made with auto-delete off
// (a shared static instance). The user exception aborts a data exchange
// after its message was shown; the invalid-argument and resource exceptions
// report a missing control and a refused system resource.
#include "platform/ui/kwin_export.h"
#include "platform/ui/win_types.h"

namespace kwin {

class KWIN_API CObject {
 public:
  virtual ~CObject();
};

class KWIN_API CException : public CObject {
 public:
  explicit CException(bool autoDelete = true) : m_bAutoDelete(autoDelete) {}
  // Writes the text into buffer (at most capacity characters with the
  // terminator); nonzero when there is one. The help context becomes 0.
  virtual int GetErrorMessage(char16_t* buffer, UINT capacity, UINT* helpContext = nullptr) const;
  void Delete();

  bool m_bAutoDelete;
};

class KWIN_API CUserException : public CException {};
class KWIN_API CInvalidArgException : public CException {
 public:
  int GetErrorMessage(char16_t* buffer, UINT capacity, UINT* helpContext = nullptr) const override;
};
class KWIN_API CResourceException : public CException {
 public:
  int GetErrorMessage(char16_t* buffer, UINT capacity, UINT* helpContext = nullptr) const override;
};

[[noreturn]] KWIN_API void AfxThrowUserException();
[[noreturn]] KWIN_API void AfxThrowInvalidArgException();
[[noreturn]] KWIN_API void AfxThrowResourceException();

}  // namespace kwin
