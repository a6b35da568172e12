/*
 * Puts its own element and entity handlers into a libxml2 context's SAX table, counts open
 * elements, charges entity references against a budget and passes permitted calls on to the saved
 * handlers. The static handlers find their counters through a thread-local pointer, so
 * construction, parsing and destruction belong on one thread, and nested objects must end in
 * reverse order. The context and its SAX table have to outlive the object, because the destructor
 * writes the saved handlers back. The first refusal is final: it records an error if none is there
 * yet and stops the parser.
 */
#include "kernel/dom/parse_limits.h"

#include <libxml/entities.h>
#include <libxml/parserInternals.h>

#include <limits>

namespace Kelo::dom {

namespace {

thread_local parse_limits* t_active_parse_limits = nullptr;

constexpr uint64_t k_limits_unbounded = std::numeric_limits<uint64_t>::max();
// Entities inside entities deeper than this count as unbounded (libxml2
// itself refuses 40 levels without the huge option).
constexpr int k_max_entity_nesting = 40;

// Compares before adding, so the sum cannot wrap round to a small cost: with b = 10 and a five
// below the maximum, the result is the maximum.
uint64_t add_saturated(uint64_t a, uint64_t b) { return a > k_limits_unbounded - b ? k_limits_unbounded : a + b; }

}  // namespace

parse_limits::parse_limits(xmlParserCtxtPtr ctxt, size_t input_size, parse_error& error)
    : m_ctxt(ctxt),
      m_error(error),
      m_left(add_saturated(k_entity_budget_floor, uint64_t(input_size) * k_entity_budget_ratio)),
      m_start(ctxt->sax->startElementNs),
      m_end(ctxt->sax->endElementNs),
      m_get_entity(ctxt->sax->getEntity),
      m_outer(t_active_parse_limits) {
  // The member initialisers have already saved the previous handlers; saving them after this point
  // would make each handler forward to itself.
  ctxt->sax->startElementNs = on_start;
  ctxt->sax->endElementNs = on_end;
  ctxt->sax->getEntity = on_entity;
  t_active_parse_limits = this;
}

parse_limits::~parse_limits() {
  m_ctxt->sax->startElementNs = m_start;
  m_ctxt->sax->endElementNs = m_end;
  m_ctxt->sax->getEntity = m_get_entity;
  t_active_parse_limits = m_outer;
}

void parse_limits::refuse(int code, const char* reason) {
  if (m_refused) return;
  m_refused = true;
  // An error recorded earlier keeps its code and position, but the parser is stopped either way.
  if (m_error.code == 0) {
    m_error.code = code;
    m_error.line = m_ctxt->input ? m_ctxt->input->line : 0;
    m_error.column = m_ctxt->input ? m_ctxt->input->col : 0;
    m_error.reason = from_utf8(reason);
  }
  xmlStopParser(m_ctxt);
}

void parse_limits::on_start(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                            int namespace_count, const xmlChar** namespaces, int attribute_count, int defaulted,
                            const xmlChar** attributes) {
  parse_limits* self = t_active_parse_limits;
  // The 256th open element still passes; the 257th is refused and never reaches the saved handler.
  if (++self->m_depth > k_max_element_depth) {
    self->refuse(XML_ERR_INTERNAL_ERROR, "Excessive depth in document: more than 256 levels of elements");
    return;
  }
  if (self->m_start)
    self->m_start(ctx, localname, prefix, uri, namespace_count, namespaces, attribute_count, defaulted, attributes);
}

void parse_limits::on_end(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
  parse_limits* self = t_active_parse_limits;
  --self->m_depth;
  if (self->m_end) self->m_end(ctx, localname, prefix, uri);
}

xmlEntityPtr parse_limits::on_entity(void* ctx, const xmlChar* name) {
  parse_limits* self = t_active_parse_limits;
  if (self->m_refused) return nullptr;
  xmlEntityPtr entity = self->m_get_entity ? self->m_get_entity(ctx, name) : nullptr;
  if (!entity) return nullptr;
  // Charged on every call, although the length is measured once: ten references to an entity of
  // 1000 bytes take 10000 from the budget.
  const uint64_t cost = self->expanded_length(entity, 0);
  if (cost > self->m_left) {
    // Not handed out: the parser expands nothing more while it stops.
    self->refuse(XML_ERR_ENTITY_LOOP, "Entity references expand to more text than the document may hold");
    return nullptr;
  }
  self->m_left -= cost;
  return entity;
}

// The length of the entity's replacement text with every reference in it
// replaced in turn; remembered per entity, so each is scanned once.
uint64_t parse_limits::expanded_length(xmlEntityPtr entity, int nesting) {
  if (entity->etype != XML_INTERNAL_GENERAL_ENTITY || !entity->content)
    return uint64_t(entity->length > 0 ? entity->length : 0);
  auto known = m_expanded.find(entity);
  if (known != m_expanded.end()) return known->second;
  // Returns before anything is stored for this entity, but the unbounded length saturates the sum
  // of each entity that led here.
  if (nesting > k_max_entity_nesting) return k_limits_unbounded;
  // Counted as unbounded while it is being measured: a loop stays unbounded.
  m_expanded[entity] = k_limits_unbounded;
  uint64_t length = 0;
  const xmlChar* p = entity->content;
  while (*p && length != k_limits_unbounded) {
    // Character references are counted as written, so "&#65;" adds 5.
    if (*p != '&' || p[1] == '#') {
      ++p;
      ++length;
      continue;
    }
    const xmlChar* end = p + 1;
    while (*end && *end != ';') ++end;
    if (!*end) {
      length = add_saturated(length, uint64_t(end - p));
      break;
    }
    const std::string name(reinterpret_cast<const char*>(p + 1), size_t(end - p - 1));
    const xmlChar* n = reinterpret_cast<const xmlChar*>(name.c_str());
    xmlEntityPtr inner = xmlGetPredefinedEntity(n);
    if (!inner && m_ctxt->myDoc) inner = xmlGetDocEntity(m_ctxt->myDoc, n);
    // With "ab&c;" and c expanding to 10 bytes the length becomes 12; a name that is not found
    // counts as written, 5 for "&foo;".
    length = add_saturated(length, inner ? expanded_length(inner, nesting + 1) : uint64_t(end - p + 1));
    p = end + 1;
  }
  // Looked up again by key, since the recursive calls may have added entries and rehashed the map.
  m_expanded[entity] = length;
  return length;
}

}  // namespace Kelo::dom
