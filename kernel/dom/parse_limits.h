#pragma once
// Limits kept by our own hand while a document is parsed with libxml2's
// huge-text option. The option lets a text node grow past 10 MB (a long
// coordinate list), but in this libxml2 it also lifts the nesting limit and
// the check on entity amplification; both are kept here instead.
#include <libxml/parser.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "kernel/dom/dom.h"

namespace Kelo::dom {

// Elements may nest this deep, libxml2's own limit without the option.
inline constexpr int k_max_element_depth = 256;
// Every entity reference the parser meets (in content, in attribute values
// and inside other entities) is charged the length its replacement text
// expands to. A document may spend this much plus this many times its own
// size, so a file of kilobytes never expands to gigabytes when its text is
// read.
inline constexpr uint64_t k_entity_budget_floor = uint64_t(1) << 20;
inline constexpr uint64_t k_entity_budget_ratio = 10;

// Installs its handlers on the parser context for its lifetime (one parse on
// this thread). A refusal stops the parser and is recorded in `error` unless
// an earlier error is there.
class parse_limits {
 public:
  parse_limits(xmlParserCtxtPtr ctxt, size_t input_size, parse_error& error);
  ~parse_limits();
  parse_limits(const parse_limits&) = delete;
  parse_limits& operator=(const parse_limits&) = delete;

  // True when a limit stopped the parse: the result must not be used.
  bool refused() const noexcept { return m_refused; }

 private:
  static void on_start(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                       int namespace_count, const xmlChar** namespaces, int attribute_count, int defaulted,
                       const xmlChar** attributes);
  static void on_end(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri);
  static xmlEntityPtr on_entity(void* ctx, const xmlChar* name);

  uint64_t expanded_length(xmlEntityPtr entity, int nesting);
  void refuse(int code, const char* reason);

  xmlParserCtxtPtr m_ctxt;
  parse_error& m_error;
  uint64_t m_left;
  int m_depth = 0;
  bool m_refused = false;
  std::unordered_map<xmlEntityPtr, uint64_t> m_expanded;
  startElementNsSAX2Func m_start;
  endElementNsSAX2Func m_end;
  getEntitySAXFunc m_get_entity;
  parse_limits* m_outer;
};

}  // namespace Kelo::dom
