/*
 * Supplies the message texts and the freeing of the exceptions. The base class answers with an
 * empty text and 0, two derived classes copy a fixed sentence through one shared helper, and the
 * throw functions make each object with new, which is what lets Delete free it.
 */
#include "platform/ui/exceptions.h"

#include "kernel/foundation/text_utils.h"

namespace kwin {

namespace {

int write_text(const char16_t* text, char16_t* buffer, UINT capacity, UINT* helpContext) {
  if (!buffer || capacity == 0) return 0;
  if (helpContext) *helpContext = 0;
  Kelo::wcslcpy(buffer, text, capacity);
  return 1;
}

}  // namespace

CObject::~CObject() = default;

int CException::GetErrorMessage(char16_t* buffer, UINT capacity, UINT* helpContext) const {
  if (helpContext) *helpContext = 0;
  if (buffer && capacity) buffer[0] = 0;
  return 0;
}

void CException::Delete() {
  // With auto-delete on, the object is gone after this, so the catcher must not touch it again.
  if (m_bAutoDelete) delete this;
}

int CInvalidArgException::GetErrorMessage(char16_t* buffer, UINT capacity, UINT* helpContext) const {
  return write_text(u"An invalid argument was encountered.", buffer, capacity, helpContext);
}

int CResourceException::GetErrorMessage(char16_t* buffer, UINT capacity, UINT* helpContext) const {
  return write_text(u"A required resource was unavailable.", buffer, capacity, helpContext);
}

void AfxThrowUserException() { throw new CUserException; }
void AfxThrowInvalidArgException() { throw new CInvalidArgException; }
void AfxThrowResourceException() { throw new CResourceException; }

}  // namespace kwin
