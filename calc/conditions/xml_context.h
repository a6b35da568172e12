#pragma once
// The exchange context of every condition's Load, Save and Exchange: the
// document, the element being read or written, and the direction.
#include "kernel/dom/dom.h"

struct CVelXmlContext {
  Kelo::dom::document document;
  Kelo::dom::node element;
  bool storing = false;  // true writes the element's attributes, false reads them

  CVelXmlContext(Kelo::dom::document doc, Kelo::dom::node el, bool store)
      : document(std::move(doc)), element(std::move(el)), storing(store) {}

  // The same document and direction on another element.
  CVelXmlContext Child(const Kelo::dom::node& child) const { return CVelXmlContext(document, child, storing); }

  // The element's attributes; a missing element raises the document error.
  Kelo::dom::attribute_map Attributes() const {
    if (!element) throw Kelo::dom::dom_error(Kelo::dom::code::invalid_pointer, "no element to exchange");
    return element.attributes();
  }
};
