/*
 * Finds the namespace name of a prefix by letting libxml2 search the element and then its
 * ancestors.
 */
#include "kernel/dom/dom_namespaces.h"

#include <libxml/tree.h>

#include <string>

namespace Kelo::dom {

bool lookup_namespace(const node& element, const CKeloString& prefix, CKeloString& uri) {
  auto* n = static_cast<xmlNodePtr>(element.raw());
  // An empty prefix fails, so the default namespace is not reported.
  if (!n || n->type != XML_ELEMENT_NODE || prefix.IsEmpty()) return false;
  const std::string p = to_utf8(prefix);
  xmlNsPtr ns = xmlSearchNs(n->doc, n, reinterpret_cast<const xmlChar*>(p.c_str()));
  if (!ns || !ns->href) return false;
  uri = from_utf8(reinterpret_cast<const char*>(ns->href));
  return true;
}

}  // namespace Kelo::dom
