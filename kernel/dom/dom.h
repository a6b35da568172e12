#pragma once
// A small document object model over libxml2, shaped after what the kernel's
// XML code needs: counted handles on documents and nodes, attribute maps,
// node lists, path selection with 0-based positions, a streaming reader that
// can stop at any start tag, and one exception type carrying a failure code.
//
// Parsing behaves as the desktop DOM this code was written for: text nodes of
// white space only are dropped, comments stay as nodes, the encoding
// declaration is honoured, no DTD is loaded, no entity is expanded and nothing
// is fetched from the network.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/kelobase_export.h"

namespace Kelo::dom {

// Failure codes in the numbering the callers know.
namespace code {
inline constexpr int32_t fail = int32_t(0x80004005);
inline constexpr int32_t invalid_pointer = int32_t(0x80004003);
inline constexpr int32_t invalid_arg = int32_t(0x80070057);
inline constexpr int32_t out_of_memory = int32_t(0x8007000E);
inline constexpr int32_t no_interface = int32_t(0x80004002);
}  // namespace code

// The one exception of the layer: a failing operation and its code.
class KELOBASE_API dom_error : public std::runtime_error {
 public:
  dom_error(int32_t code, const std::string& message) : std::runtime_error(message), m_code(code) {}
  int32_t code() const noexcept { return m_code; }
  // The message as a wide text, for log lines.
  CKeloString text() const { return from_utf8(what()); }

 private:
  int32_t m_code;
};

enum node_type : int {
  node_none = 0,
  node_element = 1,
  node_attribute = 2,
  node_text = 3,
  node_cdata = 4,
  node_pi = 7,
  node_comment = 8,
  node_document = 9,
  node_fragment = 11,
};

struct doc_state;
class node;
class node_list;
class attribute_map;

// Where and why a parse failed; code 0 when it did not.
struct parse_error {
  int32_t code = 0;
  int32_t line = 0;
  int32_t column = 0;
  CKeloString reason;       // in the user's language
  CKeloString parser_words; // as the parser put it, for callers that tell errors apart
};

// A counted handle on a document. A null document is false.
class KELOBASE_API document {
 public:
  document() = default;
  // A new empty document.
  static document create();

  explicit operator bool() const noexcept { return m_state != nullptr; }
  bool operator==(const document& o) const noexcept { return m_state == o.m_state; }

  // Parses bytes (or a file) into this document, replacing its content. On
  // failure the content is left empty and parse_error() tells why.
  bool load_memory(const void* data, size_t size);
  bool load_file(const std::string& utf8_path);
  const parse_error& last_parse_error() const;

  // The encoding the document's declaration names; empty for no declaration.
  void set_declaration(const CKeloString& encoding);
  CKeloString declaration_encoding() const;
  bool has_declaration() const;

  node root_element() const;
  node as_node() const;

  node create_element(const CKeloString& name) const;
  node create_text(const CKeloString& text) const;
  node create_comment(const CKeloString& text) const;
  node create_attribute(const CKeloString& name, const CKeloString& value) const;
  node create_fragment() const;

  // The document as text: indented UTF-8, or its own form unindented in the
  // encoding its declaration names.
  std::string to_indented_utf8() const;
  std::string to_own_text() const;

  doc_state* state() const noexcept { return m_state.get(); }

 private:
  explicit document(std::shared_ptr<doc_state> s) : m_state(std::move(s)) {}
  friend class node;
  std::shared_ptr<doc_state> m_state;
};

// A counted handle on one node of a document: an element, attribute, text,
// comment, processing instruction, fragment or the document node itself.
class KELOBASE_API node {
 public:
  node() = default;
  explicit operator bool() const noexcept { return m_node != nullptr; }
  bool operator==(const node& o) const noexcept { return m_node == o.m_node; }
  bool operator!=(const node& o) const noexcept { return m_node != o.m_node; }

  node_type type() const;
  CKeloString name() const;       // qualified name; "#text", "#comment", ...
  CKeloString base_name() const;  // without a namespace prefix
  // The value of a text, CDATA, comment, PI or attribute; false for others.
  bool value(CKeloString& out) const;
  // All text below the node.
  CKeloString text() const;
  // The same as UTF-8, for readers that parse it at once.
  std::string text_utf8() const;

  node parent() const;
  node first_child() const;
  node next_sibling() const;
  document owner() const;

  node append_child(const node& child) const;
  // Appends, for each line of lines (UTF-8, each ended by '\n'), a child
  // element `name` holding the line's text, in order; the name is checked
  // once. For long runs of text elements.
  void append_text_elements(const CKeloString& name, std::string_view lines) const;
  node insert_before(const node& child, const node& ref) const;
  node remove_child(const node& child) const;
  node replace_child(const node& replacement, const node& old) const;

  // Attributes of an element; a null map for other nodes.
  attribute_map attributes() const;
  // The namespace declarations the element itself makes, in order, as
  // attribute pairs: ("xmlns:prefix" or "xmlns", the namespace name).
  std::vector<std::pair<CKeloString, CKeloString>> namespace_declarations() const;

  // Path selection from this node; "[n]" counts from 0. A path the language
  // rejects raises dom_error.
  node_list select_nodes(const CKeloString& path) const;
  node select_single(const CKeloString& path) const;

  void* raw() const noexcept { return m_node; }

 private:
  node(std::shared_ptr<doc_state> s, void* n) : m_state(std::move(s)), m_node(n) {}
  friend class document;
  friend class attribute_map;
  friend class node_list;
  friend struct doc_state;
  std::shared_ptr<doc_state> m_state;
  void* m_node = nullptr;
};

class KELOBASE_API node_list {
 public:
  node_list() = default;
  explicit operator bool() const noexcept { return m_valid; }
  long length() const { return long(m_nodes.size()); }
  node item(long index) const { return index >= 0 && index < length() ? m_nodes[size_t(index)] : node(); }
  const std::vector<node>& nodes() const { return m_nodes; }

 private:
  friend class node;
  bool m_valid = false;
  std::vector<node> m_nodes;
};

class KELOBASE_API attribute_map {
 public:
  attribute_map() = default;
  explicit operator bool() const noexcept { return m_owner.raw() != nullptr; }
  node get_named_item(const CKeloString& name) const;
  // Sets the attribute node on the element, replacing one of the same name.
  node set_named_item(const node& attribute) const;
  void remove_named_item(const CKeloString& name) const;
  long length() const;
  node item(long index) const;

 private:
  friend class node;
  explicit attribute_map(node owner) : m_owner(std::move(owner)) {}
  node m_owner;
};

// Turns a path whose "[n]" positions count from 0 into XPath 1.0 (from 1).
// Only a bracket holding nothing but a number is a position.
KELOBASE_API std::string translate_zero_based_path(std::string_view path);

// Streaming reader: reports start tags until the handler asks it to stop.
class KELOBASE_API sax_handler {
 public:
  virtual ~sax_handler() = default;
  // Return false to stop the parse here.
  virtual bool start_element(const CKeloString& qualified_name) = 0;
};

// Parses a file piece by piece; returns true when the document was read to its
// end, false when it failed to open or parse or the handler stopped it.
KELOBASE_API bool sax_parse_file(const std::string& utf8_path, sax_handler& handler);

}  // namespace Kelo::dom
