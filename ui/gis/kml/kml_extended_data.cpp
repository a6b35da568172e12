#include "ui/gis/kml/kml_extended_data.h"

#include "kernel/xml/xml_value_forms.h"
#include "kernel/dom/dom_namespaces.h"
#include "ui/gis/kml/kml_features.h"

namespace Kelo::KML {
namespace {

using node_text = xml::textNodeValue;

// The attribute's text when the element has it.
void read_attribute(const dom::node& node, const char16_t* name, CKeloString& target) {
  node_text value(node.attributes(), name);
  if (value.text()) target = value.text();
}

void set_attribute(dom::element_writer& out, const char16_t* name, const CKeloString& value) {
  if (!value.IsEmpty()) out.attribute(name, value.view());
}

bool has_pair(const attribute_pairs& pairs, const CKeloString& name) {
  for (const auto& pair : pairs)
    if (pair.first == name) return true;
  return false;
}

// The prefix of a qualified name; empty without one, and for the reserved
// "xml" and "xmlns".
CKeloString name_prefix(const CKeloString& qualified) {
  const int colon = qualified.Find(u':');
  if (colon <= 0) return CKeloString();
  CKeloString prefix = qualified.Left(colon);
  return prefix == u"xml" || prefix == u"xmlns" ? CKeloString() : prefix;
}

// Every attribute of the element, its namespace declarations first, then the
// declarations made above it that its name and attributes use (the element
// is written back without those ancestors; `kept_parent` is written with
// it, so what that one declares itself is left to it), then the others in
// document order.
void read_all_attributes(const dom::node& node, attribute_pairs& pairs, const dom::node* kept_parent) {
  for (auto& declaration : node.namespace_declarations()) pairs.push_back(std::move(declaration));
  attribute_pairs others;
  dom::attribute_map map = node.attributes();
  const long n = map ? map.length() : 0;
  for (long i = 0; i < n; ++i) {
    dom::node a = map.item(i);
    CKeloString value;
    a.value(value);
    others.emplace_back(a.name(), value);
  }
  const auto parent_declares = [&](const CKeloString& declaration) {
    if (!kept_parent) return false;
    for (const auto& own : kept_parent->namespace_declarations())
      if (own.first == declaration) return true;
    return false;
  };
  const auto carry = [&](const CKeloString& qualified) {
    const CKeloString prefix = name_prefix(qualified);
    if (prefix.IsEmpty()) return;
    const CKeloString declaration = u"xmlns:" + prefix;
    CKeloString uri;
    if (has_pair(pairs, declaration) || parent_declares(declaration) || !dom::lookup_namespace(node, prefix, uri)) return;
    pairs.emplace_back(declaration, uri);
  };
  carry(node.name());
  for (const auto& attribute : others) carry(attribute.first);
  for (auto& attribute : others) pairs.push_back(std::move(attribute));
}

void write_all_attributes(dom::element_writer& out, const attribute_pairs& pairs) {
  for (const auto& [name, value] : pairs) out.attribute(name.view(), value.view());
}

bool is_ascii_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool is_name_char(char16_t c) { return is_ascii_letter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_'; }
bool is_html_space(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' '; }

// Letters, digits and punctuation of ASCII; outside ASCII every printable
// character counts.
bool is_link_char(char16_t c) {
  if (c == 0) return false;
  if (c < 0x80) return c > 0x20 && c < 0x7F;
  return c != 0x3000 && c != 0xFEFF;
}

bool starts_with(const char16_t* s, const char16_t* prefix) {
  for (; *prefix; ++s, ++prefix)
    if (*s != *prefix) return false;
  return true;
}

}  // namespace

const char16_t* const CustomData::m_embeded_tag = u"Tarvel-Embeded:path";

// ---- SimpleField and Schema ------------------------------------------------------

void SimpleField::parse(const dom::node& node) {
  read_attribute(node, u"type", type);
  read_attribute(node, u"name", name);
  Object::parse(node);
}

void SimpleField::parse_element(const dom::node& child, const CKeloString& element) {
  if (element == u"displayName") displayName = child.text();
}

void SimpleField::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Object::save_elements(out, progress);
  set_attribute(out, u"type", type);
  set_attribute(out, u"name", name);
  append_text(out, u"displayName", displayName);
}

void Schema::parse(const dom::node& node) {
  read_attribute(node, u"name", name);
  Object::parse(node);
}

void Schema::parse_element(const dom::node& child, const CKeloString& element) {
  if (element != u"SimpleField") return;
  intrusive_ptr<SimpleField> field(new SimpleField);
  field->parse(child);
  fields.push_back(field);
}

void Schema::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Object::save_elements(out, progress);
  set_attribute(out, u"name", name);
  for (const auto& field : fields) field->save(out, progress);
}

void Schema::count_objects(uint64_t& count) const {
  Object::count_objects(count);
  for (const auto& field : fields) field->count_objects(count);
}

CKeloString Schema::get_display_name(const CKeloString& field) const {
  for (const auto& f : fields)
    if (f->name == field) return f->displayName;
  return {};
}

// ---- Data and SimpleData ----------------------------------------------------------

void Data::parse(const dom::node& node) {
  read_attribute(node, u"name", name);
  Object::parse(node);
}

void Data::parse_element(const dom::node& child, const CKeloString& element) {
  if (element == u"displayName")
    displayName = child.text();
  else if (element == u"value")
    value = child.text();
}

void Data::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Object::save_elements(out, progress);
  set_attribute(out, u"name", name);
  append_text(out, u"displayName", displayName);
  append_text(out, u"value", value);
}

CKeloString Data::format_html() const {
  const CKeloString label = displayName.IsEmpty() ? HtmlEscape(name) : displayName;
  CKeloString row;
  row.Format(u"<tr><td>%s</td><td>%s</td></tr>\n", label.GetString(), AsHtml(value).GetString());
  return row;
}

void SimpleData::parse(const dom::node& node) {
  read_attribute(node, u"name", name);
  value = node.text();
}

void SimpleData::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Object::save_elements(out, progress);
  set_attribute(out, u"name", name);
  out.text(value.view());
}

CKeloString SimpleData::format_html(const Schema* schema, const CDocumentList*) const {
  CKeloString label;
  if (schema) label = schema->get_display_name(name);
  if (label.IsEmpty()) label = HtmlEscape(name);
  CKeloString row;
  row.Format(u"<tr><td>%s</td><td>%s</td>\n", label.GetString(), AsHtml(value).GetString());
  return row;
}

// ---- SchemaData -------------------------------------------------------------------

void SchemaData::parse(const dom::node& node) {
  read_attribute(node, u"schemaUrl", schemaUrl);
  Object::parse(node);
}

void SchemaData::parse_element(const dom::node& child, const CKeloString& element) {
  if (element != u"SimpleData") return;
  intrusive_ptr<SimpleData> entry(new SimpleData);
  entry->parse(child);
  entries.push_back(entry);
}

void SchemaData::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Object::save_elements(out, progress);
  set_attribute(out, u"schemaUrl", schemaUrl);
  for (const auto& entry : entries) entry->save(out, progress);
}

void SchemaData::count_objects(uint64_t& count) const {
  Object::count_objects(count);
  for (const auto& entry : entries) entry->count_objects(count);
}

const Schema* SchemaData::find_schema(const CDocumentList* documents) const {
  if (!documents || schemaUrl.IsEmpty() || schemaUrl[0] != u'#') return nullptr;
  const CKeloString id = schemaUrl.Mid(1);
  for (const CDocumentList* d = documents; d; d = d->next) {
    if (!d->document) continue;
    for (const auto& schema : d->document->schemas)
      if (schema->id == id) return schema.get();
  }
  return nullptr;
}

CKeloString SchemaData::get_data(const Schema* schema, const CKeloString& field, bool display_name) const {
  for (const auto& entry : entries) {
    if (entry->name != field) continue;
    if (!display_name) return AsHtml(entry->value);
    CKeloString label = schema ? schema->get_display_name(field) : CKeloString();
    return label.IsEmpty() ? HtmlEscape(field) : label;
  }
  return {};
}

CKeloString SchemaData::format_html(const CDocumentList* documents) const {
  CKeloString rows;
  if (entries.empty()) return rows;
  const Schema* schema = find_schema(documents);
  for (const auto& entry : entries) rows += entry->format_html(schema, documents);
  return rows;
}

// ---- CustomData and ExtendedData --------------------------------------------------

void CustomData::parse(const dom::node& node) {
  const dom::node parent = node.parent();
  read_all_attributes(node, attributes, &parent);
  value = node.text();
}

void CustomData::save_elements(dom::element_writer& out, progress_sink*) const {
  write_all_attributes(out, attributes);
  out.text(value.view());
}

void ExtendedData::parse(const dom::node& node) {
  read_all_attributes(node, attributes, nullptr);
  Object::parse(node);
}

void ExtendedData::parse_element(const dom::node& child, const CKeloString& element) {
  if (element == u"Data") {
    intrusive_ptr<Data> d(new Data);
    d->parse(child);
    data.push_back(d);
  } else if (element == u"SchemaData") {
    intrusive_ptr<SchemaData> d(new SchemaData);
    d->parse(child);
    schema_data.push_back(d);
  } else if (child.type() == dom::node_element && element.Find(u':') >= 0) {
    intrusive_ptr<CustomData> d(new CustomData(element));
    d->parse(child);
    custom_data.push_back(d);
  }
}

void ExtendedData::save_elements(dom::element_writer& out, progress_sink* progress) const {
  write_all_attributes(out, attributes);
  for (const auto& d : data) d->save(out, progress);
  for (const auto& d : schema_data) d->save(out, progress);
  for (const auto& d : custom_data) d->save(out, progress);
}

void ExtendedData::count_objects(uint64_t& count) const {
  for (const auto& d : data) d->count_objects(count);
  for (const auto& d : schema_data) d->count_objects(count);
  for (const auto& d : custom_data) d->count_objects(count);
}

bool ExtendedData::get_data(const CKeloString& name, bool display_name, CKeloString& out) const {
  for (const auto& d : data) {
    if (d->name != name) continue;
    if (display_name)
      out = d->displayName.IsEmpty() ? HtmlEscape(d->name) : d->displayName;
    else
      out = AsHtml(d->value);
    return true;
  }
  return false;
}

bool ExtendedData::get_schema_data(const CKeloString& schema, const CKeloString& field,
                                   const CDocumentList* documents, bool display_name, CKeloString& out) const {
  if (!documents) return false;
  for (const auto& d : schema_data) {
    const Schema* s = d->find_schema(documents);
    if (s && s->name == schema) {
      out = d->get_data(s, field, display_name);
      return true;
    }
  }
  return false;
}

CKeloString ExtendedData::format_html(const CDocumentList* documents) const {
  CKeloString rows;
  for (const auto& d : data) rows += d->format_html();
  for (const auto& d : schema_data) rows += d->format_html(documents);
  return rows;
}

bool ExtendedData::has_balloon_entries() const {
  if (!data.empty() || !schema_data.empty()) return true;
  for (const auto& d : custom_data)
    if (d->tag() == CustomData::m_embeded_tag && !d->value.IsEmpty()) return true;
  return false;
}

// ---- HTML texts ---------------------------------------------------------------------

void AppendHtmlEscaped(CKeloString& out, char16_t c) {
  switch (c) {
    case u'\n': out += u"<br>"; break;
    case u'\r': break;
    case u'"': out += u"&quot;"; break;
    case u'&': out += u"&amp;"; break;
    case u'<': out += u"&lt;"; break;
    case u'>': out += u"&gt;"; break;
    default: out.AppendChar(c);
  }
}

CKeloString HtmlEscape(const CKeloString& text) {
  CKeloString out;
  const char16_t* s = text.GetString();
  for (int i = 0; i < text.GetLength(); ++i) AppendHtmlEscaped(out, s[i]);
  return out;
}

CKeloString LinkifyUrls(const CKeloString& text) {
  static const char16_t* const stops = u"()[]{}<>*;";
  CKeloString out;
  const char16_t* s = text.GetString();
  const char16_t* const end = s + text.GetLength();
  while (s < end) {
    if (starts_with(s, u"http://") || starts_with(s, u"https://") || starts_with(s, u"file://")) {
      const char16_t* e = s + 7;
      while (e < end && is_link_char(*e) && !std::char_traits<char16_t>::find(stops, 10, *e)) ++e;
      const CKeloString link = HtmlEscape(CKeloString(s, int(e - s)));
      out += u"<a href=\"";
      out += link;
      out += u"\">";
      out += link;
      out += u"</a>";
      s = e;
      continue;
    }
    AppendHtmlEscaped(out, *s++);
  }
  return out;
}

bool LooksLikeHtml(const CKeloString& text) {
  const char16_t* s = text.GetString();
  const char16_t* const end = s + text.GetLength();
  // The first "<" that starts a tag.
  const char16_t* p = s;
  for (;; ++p) {
    while (p < end && *p != u'<') ++p;
    if (p >= end) return false;
    const char16_t next = p + 1 < end ? p[1] : 0;
    if (next == u'!' || is_ascii_letter(next)) break;
    if (next == u'/' && p + 2 < end && is_ascii_letter(p[2])) break;
  }
  ++p;
  // Tokens up to ">" or "/>".
  for (;;) {
    while (p < end && is_html_space(*p)) ++p;
    if (p >= end) return false;
    if (*p == u'"' || *p == u'\'') {
      const char16_t quote = *p++;
      while (p < end && *p != quote) ++p;
      if (p >= end) return false;
      ++p;
    } else if (is_name_char(*p)) {
      while (p < end && is_name_char(*p)) ++p;
    } else {
      ++p;
    }
    while (p < end && is_html_space(*p)) ++p;
    if (p >= end) return false;
    if (*p == u'>') return true;
    if (*p == u'/' && p + 1 < end && p[1] == u'>') return true;
  }
}

CKeloString AsHtml(const CKeloString& text) { return LooksLikeHtml(text) ? text : HtmlEscape(text); }

}  // namespace Kelo::KML
