#include "kernel/dom/parse_reason.h"

#include <cstring>

#include "kernel/foundation/kernel_text_ids.h"
#include "kernel/foundation/message_box.h"

namespace Kelo::dom {

namespace {

// The kernel text that says what a parser error code means.
unsigned text_of(const xmlError& e) {
  switch (e.code) {
    case XML_ERR_DOCUMENT_EMPTY:
      // The parser gives one code to an empty document and to one that does
      // not begin with '<'.
      return e.message && std::strncmp(e.message, "Start tag", 9) == 0 ? kernel_text_id::xmlStartTagExpected
                                                                       : kernel_text_id::xmlDocumentEmpty;
    case XML_ERR_DOCUMENT_START:
      return kernel_text_id::xmlStartTagExpected;
    case XML_ERR_GT_REQUIRED:
      return kernel_text_id::xmlStartTagNotClosed;
    case XML_ERR_TAG_NOT_FINISHED:
    case XML_ERR_LTSLASH_REQUIRED:
      return kernel_text_id::xmlElementNotClosed;
    case XML_ERR_TAG_NAME_MISMATCH:
      return kernel_text_id::xmlEndTagMismatch;
    case XML_ERR_DOCUMENT_END:
      return kernel_text_id::xmlExtraContent;
    case XML_ERR_INVALID_CHAR:
    case XML_ERR_INVALID_ENCODING:
    case XML_ERR_UNKNOWN_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING:
      return kernel_text_id::xmlInvalidCharacter;
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY:
      return kernel_text_id::xmlUndefinedEntity;
    default:
      return kernel_text_id::xmlNotWellFormed;
  }
}

CKeloString trimmed(const CKeloString& text) {
  CKeloString t = text;
  t.Trim();
  return t;
}

}  // namespace

CKeloString parse_reason(const xmlError* e) {
  const CKeloString own = trimmed(e && e->message ? from_utf8(e->message) : CKeloString(u"parse failed"));
  // Errors of reading and memory say best what they are in their own words.
  if (!e || e->domain != XML_FROM_PARSER || !kernel_texts_loaded()) return own;
  const unsigned id = text_of(*e);
  const CKeloString pattern = kernel_text(id, u"");
  if (pattern.IsEmpty()) return own;
  const CKeloString first = e->str1 ? from_utf8(e->str1) : CKeloString();
  const CKeloString second = e->str2 ? from_utf8(e->str2) : CKeloString();
  const char16_t* args[] = {first.GetString(), second.GetString()};
  return trimmed(FormatString(pattern.GetString(), args, 2));
}

}  // namespace Kelo::dom
