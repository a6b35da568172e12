#include "platform/xml/dom_write.h"

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

namespace Kelo::dom {

namespace {

// Passes the serialiser's pieces on, holding back line breaks until more
// text follows, so that those at the very end are dropped.
struct held_back_writer {
  std::FILE* out;
  size_t pending_newlines = 0;
  bool failed = false;

  static int write(void* context, const char* buffer, int length) {
    auto& w = *static_cast<held_back_writer*>(context);
    if (length <= 0) return 0;
    int end = length;
    while (end > 0 && buffer[end - 1] == '\n') --end;
    if (end > 0) {
      for (; w.pending_newlines > 0; --w.pending_newlines)
        if (std::fputc('\n', w.out) == EOF) w.failed = true;
      if (std::fwrite(buffer, 1, size_t(end), w.out) != size_t(end)) w.failed = true;
    }
    w.pending_newlines += size_t(length - end);
    return w.failed ? -1 : length;
  }
};

}  // namespace

bool write_indented_utf8(const document& doc, std::FILE* out) {
  if (!doc || !out) return false;
  auto* d = reinterpret_cast<xmlDocPtr>(doc.as_node().raw());
  if (!d) return false;
  held_back_writer writer{out};
  // Written as UTF-8 whatever the declaration said, as to_indented_utf8 does.
  const xmlChar* saved = d->encoding;
  d->encoding = nullptr;
  xmlSaveCtxtPtr ctxt = xmlSaveToIO(&held_back_writer::write, nullptr, &writer, "UTF-8",
                                    XML_SAVE_FORMAT | XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
  long rc = -1;
  if (ctxt) {
    rc = xmlSaveDoc(ctxt, d);
    if (xmlSaveClose(ctxt) < 0) rc = -1;
  }
  d->encoding = saved;
  return rc >= 0 && !writer.failed;
}

}  // namespace Kelo::dom
