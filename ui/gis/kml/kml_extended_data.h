#pragma once
// The user data of KML features: ExtendedData with its Data entries, typed
// SchemaData entries of SimpleData, and elements of other namespaces kept
// as CustomData (attached file paths among them); the Schema declarations
// with their SimpleFields that a Document carries. Lookups by name serve the
// balloon's entities, and format_html gives the rows of the default balloon
// table.
#include <utility>
#include <vector>

#include "ui/gis/kml/kml_object.h"

namespace Kelo::KML {

class Document;

// A chain of documents on the stack, innermost first.
struct CDocumentList {
  const CDocumentList* next = nullptr;
  const Document* document = nullptr;
};

using attribute_pairs = std::vector<std::pair<CKeloString, CKeloString>>;

class KELOVIEW_API SimpleField : public Object {
 public:
  CKeloString type;
  CKeloString name;
  CKeloString displayName;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"SimpleField"; }
  void parse(const dom::node& node);

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

class KELOVIEW_API Schema : public Object {
 public:
  CKeloString name;
  std::vector<intrusive_ptr<SimpleField>> fields;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"Schema"; }
  void parse(const dom::node& node);
  void count_objects(uint64_t& count) const override;
  // The display name of the first field of the name; empty when none.
  CKeloString get_display_name(const CKeloString& field) const;

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

class KELOVIEW_API Data : public Object {
 public:
  CKeloString name;
  CKeloString displayName;
  CKeloString value;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"Data"; }
  void parse(const dom::node& node);
  // "<tr><td>label</td><td>value</td></tr>\n".
  CKeloString format_html() const;

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

class KELOVIEW_API SimpleData : public Object {
 public:
  CKeloString name;
  CKeloString value;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"SimpleData"; }
  // The name attribute and the element's text; no id, no children.
  void parse(const dom::node& node);
  // "<tr><td>label</td><td>value</td>\n" (the next row closes it).
  CKeloString format_html(const Schema* schema, const CDocumentList* documents) const;

 protected:
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

class KELOVIEW_API SchemaData : public Object {
 public:
  CKeloString schemaUrl;
  std::vector<intrusive_ptr<SimpleData>> entries;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"SchemaData"; }
  void parse(const dom::node& node);
  void count_objects(uint64_t& count) const override;
  // The schema "#id" names among the documents of the list; null when none.
  const Schema* find_schema(const CDocumentList* documents) const;
  // The entry's value as HTML, or its field's display name (the schema is
  // needed then); empty when there is no entry of the name.
  CKeloString get_data(const Schema* schema, const CKeloString& field, bool display_name) const;
  CKeloString format_html(const CDocumentList* documents) const;

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

// An element of another namespace, kept with its attributes and text.
class KELOVIEW_API CustomData : public Object {
 public:
  // The tag of an attached file path.
  static const char16_t* const m_embeded_tag;

  explicit CustomData(const CKeloString& tag) : m_tag(tag) {}
  const char16_t* TagName() const override { return m_tag.GetString(); }
  const CKeloString& tag() const { return m_tag; }
  void parse(const dom::node& node);
  void count_objects(uint64_t&) const override {}

  CKeloString value;
  attribute_pairs attributes;

 protected:
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;

 private:
  CKeloString m_tag;
};

class KELOVIEW_API ExtendedData : public Object {
 public:
  std::vector<intrusive_ptr<Data>> data;
  std::vector<intrusive_ptr<SchemaData>> schema_data;
  std::vector<intrusive_ptr<CustomData>> custom_data;
  attribute_pairs attributes;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"ExtendedData"; }
  void parse(const dom::node& node);
  void count_objects(uint64_t& count) const override;

  // The first Data of the name: its display name (or name, escaped) or its
  // value as HTML; false and the text untouched when there is none.
  bool get_data(const CKeloString& name, bool display_name, CKeloString& out) const;
  // The field of the first SchemaData whose schema has the name.
  bool get_schema_data(const CKeloString& schema, const CKeloString& field, const CDocumentList* documents,
                       bool display_name, CKeloString& out) const;
  // The rows of every Data, then of every SchemaData.
  CKeloString format_html(const CDocumentList* documents) const;
  // A Data, a SchemaData or an attached file path with a text.
  bool has_balloon_entries() const;

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

// HTML texts of the balloon.
KELOVIEW_API void AppendHtmlEscaped(CKeloString& out, char16_t c);
KELOVIEW_API CKeloString HtmlEscape(const CKeloString& text);
// Escapes the text and turns http://, https:// and file:// addresses into links.
KELOVIEW_API CKeloString LinkifyUrls(const CKeloString& text);
// True when the text holds a tag (from the first "<" that starts one).
KELOVIEW_API bool LooksLikeHtml(const CKeloString& text);
// The text itself when it looks like HTML, else escaped.
KELOVIEW_API CKeloString AsHtml(const CKeloString& text);

}  // namespace Kelo::KML
