// Document recognition (see document_recognition.h).
#include "kernel/xml/document_recognition.h"

#include "kernel/dom/dom.h"

namespace Kelo::xml {

namespace {

// Records whether the first start tag has the expected name and stops there.
class CRecognizeDocumentHandler : public dom::sax_handler {
 public:
  explicit CRecognizeDocumentHandler(const char16_t* expected) : m_expected(expected) {}
  bool start_element(const CKeloString& qualified_name) override {
    m_result = qualified_name == m_expected;
    return false;
  }
  bool result() const { return m_result; }

 private:
  const char16_t* m_expected;
  bool m_result = false;
};

}  // namespace

bool isRecognizedDocument(const pathname& path, const char16_t* root) {
  if (!root) return false;
  CRecognizeDocumentHandler handler(root);
  try {
    dom::sax_parse_file(path.native(), handler);
  } catch (const std::exception&) {
    return false;
  }
  return handler.result();
}

}  // namespace Kelo::xml
