#pragma once
// Helpers of the KML tests: documents from text, objects read from the
// first element of a name, objects written (streamed, checked against the
// tree's serialiser), and xmllint over the written text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <cstdio>
#include <vector>

#include "kernel/dom/dom.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/xml/tests/tree_writer.h"
#include "ui/gis/kml/kml_object.h"

namespace kml_test {

using namespace Kelo;

inline dom::document parse_text(const std::string& xml) {
  dom::document doc = dom::document::create();
  EXPECT_TRUE(doc.load_memory(xml.data(), xml.size())) << xml;
  return doc;
}

inline std::string read_file(const std::string& name) {
  std::ifstream in(std::string(KELO_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first element of the name in document order, or a null node.
inline dom::node find_element(const dom::node& from, const CKeloString& name) {
  for (dom::node c = from.first_child(); c; c = c.next_sibling()) {
    if (c.type() == dom::node_element && c.name() == name) return c;
    if (dom::node found = find_element(c, name)) return found;
  }
  return {};
}

inline void find_all(const dom::node& from, const CKeloString& name, std::vector<dom::node>& out) {
  for (dom::node c = from.first_child(); c; c = c.next_sibling()) {
    if (c.type() == dom::node_element && c.name() == name) out.push_back(c);
    find_all(c, name, out);
  }
}

template <class T>
intrusive_ptr<T> read_node(const dom::node& node) {
  intrusive_ptr<T> object(new T);
  object->parse(node);
  return object;
}

// Reads the first element named as T from the text.
template <class T>
intrusive_ptr<T> read(const std::string& xml) {
  dom::document doc = parse_text(xml);
  dom::node node = find_element(doc.as_node(), T::XmlTagName());
  EXPECT_TRUE(node) << "no " << to_utf8(T::XmlTagName());
  return read_node<T>(node);
}

// The object written as the one child of a root element "kml", into a tree.
inline dom::document write_doc(const KML::Object& object, KML::progress_sink* progress = nullptr) {
  dom::document doc = dom::document::create();
  kelo_test::tree_writer out(doc, doc.as_node());
  out.start_element(u"kml");
  object.save(out, progress);
  out.end_element();
  return doc;
}

// The same as text, as a document save streams it; the tree's serialiser
// must give the same bytes.
inline std::string write(const KML::Object& object) {
  const auto body = [&](dom::element_writer& out) {
    out.start_element(u"kml");
    object.save(out, nullptr);
    out.end_element();
  };
  const std::string streamed = kelo_test::streamed_text(body);
  EXPECT_EQ(streamed, kelo_test::tree_built_text(body));
  return streamed;
}

// Writes and reads back.
template <class T>
intrusive_ptr<T> round_trip(const T& object) {
  return read<T>(write(object));
}

// xmllint's verdict on the text: 0 for well-formed.
inline int xmllint(const std::string& xml) {
  char dir[] = "/tmp/kml_xmllint_XXXXXX";
  if (!mkdtemp(dir)) return -1;
  std::string path = std::string(dir) + "/written.kml";
  std::ofstream(path, std::ios::binary) << xml;
  const int rc = std::system(("xmllint --noout " + path + " 2>/dev/null").c_str());
  std::remove(path.c_str());
  rmdir(dir);
  return rc;
}

}  // namespace kml_test
