/*
 * Finds a string by its id with an XPath query over the resource document, trims it and falls back
 * to the key.
 */
#include "ui/controls/resource_text.h"

#include "kernel/foundation/kelo_string.h"
#include "kernel/xml/resource_mgr.h"
#include "kernel/xml/xml_document.h"
#include "ui/base/keloview_resources.h"

namespace Kelo {

std::u16string keloview_text_by_key(const char16_t* key) {
  const resource_mgr& mgr = keloview_resources();
  CKeloString text;
  if (mgr && key) {
    try {
      const CKeloString path =
          FormatCString(u"/resources/strings/string[@id=%s]", xml::escapeXPathString(key).GetString());
      if (dom::node element = mgr.conf().document().root_element().select_single(path))
        text = element.text();
    } catch (const dom::dom_error&) {
    }
  }
  std::u16string out(text.GetString(), static_cast<std::size_t>(text.GetLength()));
  // Blanks around the text are layout of the file.
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (!out.empty() && blank(out.back())) out.pop_back();
  std::size_t start = 0;
  while (start < out.size() && blank(out[start])) ++start;
  out.erase(0, start);
  // A missing file, an unknown id, a failed query and a text of blanks alone all arrive here as an
  // empty string; with a null key the result is then empty too.
  if (out.empty()) return key ? std::u16string(key) : std::u16string();
  return out;
}

}  // namespace Kelo
