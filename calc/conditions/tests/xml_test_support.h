#pragma once
// Small helpers of the condition model tests: documents from text, a context
// on their root, attribute texts and the serialised form.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "calc/conditions/xml_context.h"
#include "kernel/dom/dom.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/xml/xml_document.h"

namespace vel_test {

inline Kelo::dom::document Parse(const std::string& text) {
  Kelo::dom::document doc = Kelo::dom::document::create();
  EXPECT_TRUE(doc.load_memory(text.data(), text.size())) << text;
  return doc;
}

// A document with an empty root element of the given name.
inline Kelo::dom::document Empty(const char16_t* root = u"e") {
  Kelo::dom::document doc = Kelo::dom::document::create();
  Kelo::xml::appendRootElement(doc, doc.create_element(root));
  return doc;
}

inline CVelXmlContext Reading(const Kelo::dom::document& doc) { return CVelXmlContext(doc, doc.root_element(), false); }
inline CVelXmlContext Writing(const Kelo::dom::document& doc) { return CVelXmlContext(doc, doc.root_element(), true); }

inline std::optional<std::string> Attr(const Kelo::dom::node& element, const char16_t* name) {
  auto text = Kelo::xml::getAttributeText(element.attributes(), name);
  if (!text) return std::nullopt;
  return Kelo::to_utf8(*text);
}

inline std::string Text(const Kelo::dom::document& doc) { return doc.to_indented_utf8(); }

}  // namespace vel_test
