#include "ui/base/cancel_exception.h"

namespace Kelo {

int CKeloCancelException::GetErrorMessage(char16_t* buffer, kwin::UINT capacity, kwin::UINT* helpContext) const {
  // A cancel carries no message: whoever catches it shows nothing.
  if (buffer && capacity) buffer[0] = 0;
  if (helpContext) *helpContext = 0;
  return 0;
}

CKeloCancelException& KeloCancelException() {
  static CKeloCancelException* instance = new CKeloCancelException(false);  // lives to process exit
  return *instance;
}

}  // namespace Kelo
