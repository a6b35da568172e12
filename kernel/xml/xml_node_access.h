#pragma once
// Readers and writers bound to one place in a document, addressing values by
// name: the attributes of one element, or the texts of elements below a node.
// Every typed get and put comes from the common templates.
//
// Writers keep a pointer to the caller's document handle, not a count on the
// document: that handle must outlive them. A failing DOM call raises
// Kelo::dom::dom_error; writing without a target or document raises it with
// the invalid-pointer code. Reading through an empty reader finds nothing.

#include "kernel/dom/dom.h"
#include "kernel/kelobase_export.h"
#include "kernel/xml/xml_common_access.h"
#include "kernel/xml/xml_value_forms.h"

namespace Kelo {

class CXmlNodeWriter;

class KELOBASE_API CXmlNodeReader : public CXmlCommonReader<CXmlNodeReader> {
 public:
  CXmlNodeReader() = default;
  CXmlNodeReader(const dom::node& node) : m_node(node) {}  // NOLINT: readers convert from nodes
  CXmlNodeReader(const CXmlNodeReader&) = default;
  CXmlNodeReader(CXmlNodeReader&& o) noexcept : m_node(std::move(o.m_node)) { o.m_node = dom::node(); }
  CXmlNodeReader& operator=(const CXmlNodeReader&) = default;
  CXmlNodeReader& operator=(CXmlNodeReader&& o) noexcept;
  CXmlNodeReader& operator=(const dom::node& node);

  explicit operator bool() const noexcept { return bool(m_node); }
  operator const dom::node&() const noexcept { return m_node; }  // NOLINT
  const dom::node* operator->() const noexcept { return &m_node; }

  // Raises dom_error (invalid pointer) on an empty reader.
  CKeloString nodeName() const;
  // A null path means the held node itself.
  dom::node getNode(const char16_t* path) const;
  // A null path selects nothing.
  dom::node_list getNodes(const char16_t* path) const;
  dom::node queryNode(const char16_t* path) const;
  dom::node_list queryNodes(const char16_t* path) const;

  // The value of the first child of the node that path selects.
  xml::textNodeValue& _Init(xml::textNodeValue& value, const char16_t* path) const;

 private:
  dom::node m_node;
};

class KELOBASE_API CXmlAttributeReader : public CXmlCommonReader<CXmlAttributeReader> {
 public:
  CXmlAttributeReader() = default;
  CXmlAttributeReader(const dom::attribute_map& map) : m_map(map) {}  // NOLINT
  CXmlAttributeReader(const dom::node& node);                          // NOLINT
  CXmlAttributeReader(const CXmlAttributeReader&) = default;
  CXmlAttributeReader(CXmlAttributeReader&& o) noexcept : m_map(std::move(o.m_map)) { o.m_map = dom::attribute_map(); }
  CXmlAttributeReader& operator=(const CXmlAttributeReader&) = default;
  CXmlAttributeReader& operator=(CXmlAttributeReader&& o) noexcept;
  CXmlAttributeReader& operator=(const dom::node& node);

  explicit operator bool() const noexcept { return bool(m_map); }

  // The value of the attribute name.
  xml::textNodeValue& _Init(xml::textNodeValue& value, const char16_t* name) const;

 private:
  dom::attribute_map m_map;
};

class KELOBASE_API CXmlNodeWriter : public CXmlCommonWriter<CXmlNodeWriter> {
 public:
  CXmlNodeWriter(const dom::document& doc, const dom::node& node) : m_node(node), m_doc(&doc) {}
  // Writes into a new element name appended as the last child of parent.
  CXmlNodeWriter(const dom::document& doc, const dom::node& parent, const char16_t* name);
  // Writes into a new element name appended to the parent writer's element.
  CXmlNodeWriter(const CXmlNodeWriter& parent, const char16_t* name);
  CXmlNodeWriter(const CXmlNodeWriter&) = default;
  CXmlNodeWriter(CXmlNodeWriter&& o) noexcept : m_node(std::move(o.m_node)), m_doc(o.m_doc) { o.m_node = dom::node(); }
  CXmlNodeWriter& operator=(const CXmlNodeWriter&) = default;
  CXmlNodeWriter& operator=(CXmlNodeWriter&& o) noexcept;

  explicit operator bool() const noexcept { return bool(m_node); }
  const dom::node& node() const noexcept { return m_node; }
  const dom::document& doc() const;

  // A new element name, appended as the last child of the writer's element.
  dom::node appendNode(const char16_t* name) const;
  // Appends a new element name holding text and returns it; a null name
  // appends the text to the writer's own element and returns that.
  dom::node _PutValue(const char16_t* name, const char16_t* text);
  // Removes the first node that path selects below the writer's element.
  void remove(const char16_t* path) const;

 private:
  dom::node m_node;
  const dom::document* m_doc;
};

class KELOBASE_API CXmlAttributeWriter : public CXmlCommonWriter<CXmlAttributeWriter> {
 public:
  CXmlAttributeWriter(const dom::document& doc, const dom::attribute_map& map) : m_map(map), m_doc(&doc) {}
  CXmlAttributeWriter(const dom::document& doc, const dom::node& node);
  // The attributes of the node writer's element, in the same document.
  explicit CXmlAttributeWriter(const CXmlNodeWriter& writer);
  CXmlAttributeWriter(const CXmlAttributeWriter&) = default;
  CXmlAttributeWriter(CXmlAttributeWriter&& o) noexcept : m_map(std::move(o.m_map)), m_doc(o.m_doc) {
    o.m_map = dom::attribute_map();
  }
  CXmlAttributeWriter& operator=(const CXmlAttributeWriter&) = default;
  CXmlAttributeWriter& operator=(CXmlAttributeWriter&& o) noexcept;

  explicit operator bool() const noexcept { return bool(m_map); }
  const dom::document& doc() const;

  // Sets the attribute, replacing one of the same name; returns it.
  dom::node _PutValue(const char16_t* name, const char16_t* text);
  // A missing attribute is no failure.
  void remove(const char16_t* name) const;

 private:
  dom::attribute_map m_map;
  const dom::document* m_doc;
};

}  // namespace Kelo
