/*
 * Connects the common access templates to the DOM: _Init loads a value from a node found by path
 * or an attribute found by name, and _PutValue creates the text or attribute and attaches it. When
 * nothing is found, _Init leaves a cleared value, whereas _PutValue raises dom_error if the writer
 * has no element, map or document. Writers keep a pointer to the caller's document, not a copy, so
 * that document object must outlive them.
 */
#include "kernel/xml/xml_node_access.h"

#include <utility>

#include "kernel/xml/xml_document.h"

namespace Kelo {

namespace {

[[noreturn]] void invalid_pointer(const char* what) { throw dom::dom_error(dom::code::invalid_pointer, what); }

// An empty node gives an empty map, so building an attribute reader or writer on one does not fail
// here; a writer raises at its first put.
dom::attribute_map attributes_of(const dom::node& node) { return node ? node.attributes() : dom::attribute_map(); }

}  // namespace

// ---- CXmlNodeReader ----

CXmlNodeReader& CXmlNodeReader::operator=(CXmlNodeReader&& o) noexcept {
  // Without this test, assigning a reader to itself would clear its node in the reset below.
  if (this != &o) {
    m_node = std::move(o.m_node);
    o.m_node = dom::node();
  }
  return *this;
}

CXmlNodeReader& CXmlNodeReader::operator=(const dom::node& node) {
  m_node = node;
  return *this;
}

CKeloString CXmlNodeReader::nodeName() const {
  if (!m_node) invalid_pointer("nodeName: empty reader");
  return m_node.name();
}

// A null path means the reader's own node, which lets getInt(nullptr, v) read the text of that
// node.
dom::node CXmlNodeReader::getNode(const char16_t* path) const { return path ? queryNode(path) : m_node; }

dom::node_list CXmlNodeReader::getNodes(const char16_t* path) const {
  return path ? queryNodes(path) : dom::node_list();
}

dom::node CXmlNodeReader::queryNode(const char16_t* path) const { return xml::queryNode(m_node, path); }

dom::node_list CXmlNodeReader::queryNodes(const char16_t* path) const { return xml::queryNodes(m_node, path); }

xml::textNodeValue& CXmlNodeReader::_Init(xml::textNodeValue& value, const char16_t* path) const {
  // Cleared first, so a path without a match cannot leave an earlier value behind.
  value.clear();
  if (dom::node n = getNode(path)) value.init(n);
  return value;
}

// ---- CXmlAttributeReader ----

CXmlAttributeReader::CXmlAttributeReader(const dom::node& node) : m_map(attributes_of(node)) {}

CXmlAttributeReader& CXmlAttributeReader::operator=(CXmlAttributeReader&& o) noexcept {
  if (this != &o) {
    m_map = std::move(o.m_map);
    o.m_map = dom::attribute_map();
  }
  return *this;
}

CXmlAttributeReader& CXmlAttributeReader::operator=(const dom::node& node) {
  m_map = attributes_of(node);
  return *this;
}

xml::textNodeValue& CXmlAttributeReader::_Init(xml::textNodeValue& value, const char16_t* name) const {
  value.clear();
  value.init(m_map, name);
  return value;
}

// ---- CXmlNodeWriter ----

CXmlNodeWriter::CXmlNodeWriter(const dom::document& doc, const dom::node& parent, const char16_t* name)
    : m_node(xml::createChildElement(doc, parent, name)), m_doc(&doc) {}

// Appends the child at once, even if nothing is put into it later, and shares the parent's
// document pointer.
CXmlNodeWriter::CXmlNodeWriter(const CXmlNodeWriter& parent, const char16_t* name)
    : m_node(parent.appendNode(name)), m_doc(parent.m_doc) {}

CXmlNodeWriter& CXmlNodeWriter::operator=(CXmlNodeWriter&& o) noexcept {
  if (this != &o) {
    m_node = std::move(o.m_node);
    m_doc = o.m_doc;
    o.m_node = dom::node();
  }
  return *this;
}

const dom::document& CXmlNodeWriter::doc() const {
  if (!m_doc) invalid_pointer("CXmlNodeWriter: no document");
  return *m_doc;
}

dom::node CXmlNodeWriter::appendNode(const char16_t* name) const {
  if (!m_node) invalid_pointer("appendNode: no element");
  const dom::document& d = doc();
  // doc() proves just that a document was given; its handle may still be empty.
  if (!d) invalid_pointer("appendNode: no document");
  dom::node e = d.create_element(name ? name : u"");
  m_node.append_child(e);
  return e;
}

// With a name, adds a new child element holding the text, so a second put under the same name adds
// a second child. With a null name the text goes into the writer's own element. The element is
// returned, not the text node.
dom::node CXmlNodeWriter::_PutValue(const char16_t* name, const char16_t* text) {
  if (!m_node) invalid_pointer("_PutValue: no element");
  const dom::document& d = doc();
  if (!d) invalid_pointer("_PutValue: no document");
  dom::node target = name ? appendNode(name) : m_node;
  target.append_child(d.create_text(text ? text : u""));
  return target;
}

// Removes the first match, and does nothing without one. The path should select a direct child, as
// DOM's remove_child takes no deeper node.
void CXmlNodeWriter::remove(const char16_t* path) const {
  if (!m_node) invalid_pointer("remove: no element");
  if (dom::node n = xml::queryNode(m_node, path)) m_node.remove_child(n);
}

// ---- CXmlAttributeWriter ----

CXmlAttributeWriter::CXmlAttributeWriter(const dom::document& doc, const dom::node& node)
    : m_map(attributes_of(node)), m_doc(&doc) {}

// Points to the document itself, so the node writer may go away before this one.
CXmlAttributeWriter::CXmlAttributeWriter(const CXmlNodeWriter& writer)
    : m_map(attributes_of(writer.node())), m_doc(&writer.doc()) {}

CXmlAttributeWriter& CXmlAttributeWriter::operator=(CXmlAttributeWriter&& o) noexcept {
  if (this != &o) {
    m_map = std::move(o.m_map);
    m_doc = o.m_doc;
    o.m_map = dom::attribute_map();
  }
  return *this;
}

const dom::document& CXmlAttributeWriter::doc() const {
  if (!m_doc) invalid_pointer("CXmlAttributeWriter: no document");
  return *m_doc;
}

// Setting an attribute that exists replaces it, unlike the node writer's put. An empty document
// handle is caught in createAttribute.
dom::node CXmlAttributeWriter::_PutValue(const char16_t* name, const char16_t* text) {
  if (!m_map) invalid_pointer("_PutValue: no attribute map");
  dom::node a = xml::createAttribute(doc(), name, text ? text : u"");
  return m_map.set_named_item(a);
}

// A null name is ignored, but a missing map raises even then.
void CXmlAttributeWriter::remove(const char16_t* name) const {
  if (!m_map) invalid_pointer("remove: no attribute map");
  if (name) m_map.remove_named_item(name);
}

}  // namespace Kelo
