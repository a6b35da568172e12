#pragma once
// The library's exception for a user's cancel: one process-wide instance,
// built when the library loads with auto-delete off, so that a catcher's
// Delete leaves it alive. It carries no message.
#include "platform/ui/exceptions.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloCancelException : public kwin::CException {
 public:
  CKeloCancelException() = default;
  explicit CKeloCancelException(bool autoDelete) : CException(autoDelete) {}
  int GetErrorMessage(char16_t* buffer, kwin::UINT capacity, kwin::UINT* helpContext = nullptr) const override;
};

KELOVIEW_API CKeloCancelException& KeloCancelException();
}  // namespace Kelo
