/*
 * Supplies the one shared cancel exception and its fixed message, cut to the caller's buffer; a
 * null or zero-sized buffer yields 0 and leaves the help context untouched.
 */
#include "ui/framework/cancel_exception.h"

#include "kernel/foundation/text_utils.h"

namespace Kelo {

int CKeloCancelException::GetErrorMessage(char16_t* buffer, kwin::UINT capacity, kwin::UINT* helpContext) const {
  if (!buffer || capacity == 0) return 0;
  if (helpContext) *helpContext = 0;
  Kelo::wcslcpy(buffer, u"The operation was cancelled.", capacity);
  return 1;
}

CKeloCancelException& KeloCancelException() {
  static CKeloCancelException* instance = new CKeloCancelException;  // lives to process exit
  return *instance;
}

}  // namespace Kelo
