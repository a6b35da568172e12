#pragma once
// An element writer that builds a DOM tree, node by node as a tree-building
// save does, so that the tree's serialiser can be set beside the streaming
// writer.
#include <string>
#include <string_view>
#include <vector>

#include "kernel/dom/dom.h"
#include "kernel/dom/element_writer.h"

namespace kelo_test {

class tree_writer final : public Kelo::dom::element_writer {
 public:
  // Elements go below the parent (the document node for a root element).
  tree_writer(const Kelo::dom::document& doc, const Kelo::dom::node& parent) : m_doc(doc), m_open{parent} {}

  void start_element(std::u16string_view name) override {
    Kelo::dom::node element = m_doc.create_element(CKeloString(name));
    m_open.back().append_child(element);
    m_open.push_back(element);
  }
  void attribute(std::u16string_view name, std::u16string_view value) override {
    Kelo::dom::node a = m_doc.create_attribute(CKeloString(name), CKeloString(value));
    m_open.back().attributes().set_named_item(a);
  }
  void text(std::u16string_view text) override {
    m_open.back().append_child(m_doc.create_text(CKeloString(text)));
  }
  void text_utf8(std::string_view text) override {
    m_open.back().append_child(m_doc.create_text(Kelo::from_utf8(text)));
  }
  void end_element() override { m_open.pop_back(); }

 private:
  Kelo::dom::document m_doc;
  std::vector<Kelo::dom::node> m_open;
};

// The tree's indented text as a document save writes it: no declaration,
// no final line break.
inline std::string tree_text(const Kelo::dom::document& doc) {
  std::string text = doc.to_indented_utf8();
  if (text.compare(0, 5, "<?xml") == 0) {
    size_t end = text.find("?>");
    size_t start = end == std::string::npos ? 0 : end + 2;
    while (start < text.size() && (text[start] == '\r' || text[start] == '\n')) ++start;
    text.erase(0, start);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// What the streaming writer gives for the same calls.
template <class Body>
std::string streamed_text(const Body& body) {
  std::string text;
  Kelo::dom::indented_writer out([&text](std::string_view piece) {
    text.append(piece);
    return true;
  });
  body(out);
  out.finish();
  return text;
}

// What the tree gives for them.
template <class Body>
std::string tree_built_text(const Body& body) {
  Kelo::dom::document doc = Kelo::dom::document::create();
  tree_writer out(doc, doc.as_node());
  body(out);
  return tree_text(doc);
}

}  // namespace kelo_test
