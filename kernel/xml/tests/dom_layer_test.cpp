// The document object model over libxml2: node kinds and names, tree edits
// and attribute maps, as the kernel's XML code relies on them.
#include <gtest/gtest.h>

#include <string>

#include "kernel/dom/dom.h"
#include "kernel/foundation/tests/temp_tree.h"

namespace dom_layer_test {

using namespace Kelo;
using namespace Kelo::dom;

namespace {

std::string s8(const CKeloString& s) { return to_utf8(s); }

// Uses EXPECT_TRUE because the ASSERT macros of googletest return without a value and so cannot
// stand in a function that returns a document. A failed load is reported, and the test goes on
// with the document as it is.
document parse(const std::string& text) {
  document doc = document::create();
  EXPECT_TRUE(doc.load_memory(text.data(), text.size()));
  return doc;
}

TEST(DomLayer, NodeKindsNamesAndValues) {
  document doc = parse("<p:r xmlns:p='urn:p' p:a='1'>t<![CDATA[ <c> ]]><!--k--><?pi data?><e/></p:r>");
  node r = doc.root_element();
  EXPECT_EQ(s8(r.name()), "p:r");
  EXPECT_EQ(s8(r.base_name()), "r");
  struct {
    node_type type;
    const char* name;
    const char* value;  // nullptr: no value
  } expect[] = {
      {node_text, "#text", "t"},
      {node_cdata, "#cdata-section", " <c> "},
      {node_comment, "#comment", "k"},
      {node_pi, "pi", "data"},
      {node_element, "e", nullptr},
  };
  // Walks the children in document order beside the table. value answers false for the element,
  // and after the last row the next sibling has to be an empty node, so a surplus child fails too.
  node c = r.first_child();
  for (const auto& e : expect) {
    ASSERT_TRUE(c) << e.name;
    EXPECT_EQ(c.type(), e.type) << e.name;
    EXPECT_EQ(s8(c.name()), e.name);
    CKeloString v;
    EXPECT_EQ(c.value(v), e.value != nullptr) << e.name;
    if (e.value) { EXPECT_EQ(s8(v), e.value); }
    c = c.next_sibling();
  }
  EXPECT_FALSE(c);
  node a = r.attributes().get_named_item(u"p:a");
  ASSERT_TRUE(a);
  EXPECT_EQ(a.type(), node_attribute);
  EXPECT_EQ(s8(a.base_name()), "a");
  EXPECT_FALSE(a.parent());
  EXPECT_EQ(doc.as_node().type(), node_document);
  EXPECT_FALSE(doc.as_node().attributes());
}

TEST(DomLayer, TreeEdits) {
  document doc = parse("<r><a/><b/></r>");
  node r = doc.root_element();
  node a = r.first_child();
  node b = a.next_sibling();
  node t1 = doc.create_text(u"x");
  node t2 = doc.create_text(u"y");
  r.append_child(t1);
  r.append_child(t2);  // adjacent texts stay two nodes
  EXPECT_EQ(doc.to_own_text(), "<r><a/><b/>xy</r>\n");
  // The text xy would look the same if the two had been merged. libxml2's xmlAddChild may merge a
  // text into the text before it and free the added node, which would leave t2 without a node of
  // its own.
  EXPECT_TRUE(t1.next_sibling() == t2);
  r.insert_before(b, a);  // moves
  EXPECT_EQ(doc.to_own_text(), "<r><b/><a/>xy</r>\n");
  EXPECT_THROW(r.insert_before(doc.create_element(u"z"), doc.create_element(u"elsewhere")), dom_error);
  EXPECT_THROW(a.remove_child(b), dom_error);  // not its child
  EXPECT_THROW(t1.append_child(doc.create_element(u"z")), dom_error);  // a text has no children
  node fresh = doc.create_element(u"fresh");
  doc.as_node().replace_child(fresh, r);  // the root element itself can be replaced
  EXPECT_EQ(s8(doc.root_element().name()), "fresh");
  EXPECT_EQ(s8(r.name()), "r");  // and the old one stays usable
  EXPECT_THROW(doc.as_node().append_child(doc.create_text(u"loose")), dom_error);

  attribute_map m = fresh.attributes();
  m.set_named_item(doc.create_attribute(u"k", u"1 & 2"));
  m.remove_named_item(u"missing");
  EXPECT_EQ(m.length(), 1);
  EXPECT_EQ(doc.to_own_text(), "<fresh k=\"1 &amp; 2\"/>\n");
  // Taken before the removal: the attribute must keep its value once it belongs to no element.
  node k = m.item(0);
  m.remove_named_item(u"k");
  EXPECT_EQ(m.length(), 0);
  CKeloString v;
  ASSERT_TRUE(k.value(v));
  EXPECT_EQ(s8(v), "1 & 2");
}

struct count_handler : sax_handler {
  int seen = 0;
  int stop_at;
  explicit count_handler(int stop) : stop_at(stop) {}
  // Counts first and compares afterwards, so the element that stops the parse is counted too: with
  // stop_at 2 the first element gives 1, which is below 2, and the second gives 2, which stops the
  // parse with seen at 2.
  bool start_element(const CKeloString&) override { return ++seen < stop_at; }
};

TEST(DomLayer, TextElementsFromLinesAndUtf8Texts) {
  document doc = document::create();
  node root = doc.create_element(u"r");
  doc.as_node().append_child(root);
  // Each line becomes one element and its text is taken literally, not as markup. An empty line
  // gives an empty element and the last line needs no line end, so this makes four; the empty text
  // further down adds none.
  root.append_text_elements(u"c", "1 2\n<a&b>\n\n\xc3\xa9 last");
  EXPECT_EQ(doc.to_indented_utf8(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n  <c>1 2</c>\n  <c>&lt;a&amp;b&gt;</c>\n  <c/>\n"
            "  <c>\xc3\xa9 last</c>\n</r>\n");
  EXPECT_EQ(root.first_child().text_utf8(), "1 2");
  EXPECT_EQ(root.first_child().next_sibling().text_utf8(), "<a&b>");
  EXPECT_EQ(root.text_utf8(), "1 2<a&b>\xc3\xa9 last");
  root.append_text_elements(u"c", "");
  EXPECT_EQ(root.select_nodes(u"c").length(), 4);
  EXPECT_THROW(root.append_text_elements(u"1bad", "x\n"), dom_error);
  // Created elements can be edited and removed like any other.
  node first = root.first_child();
  root.remove_child(first);
  EXPECT_EQ(root.select_nodes(u"c").length(), 3);
  EXPECT_EQ(first.text_utf8(), "1 2");
}

TEST(DomLayer, StreamingReaderStopsWhenAsked) {
  kelo_test::temp_tree t;
  t.file("f.xml", "<r><a/><b/><c/></r>");
  count_handler all(100), two(2);
  EXPECT_TRUE(sax_parse_file(t.at("f.xml"), all));
  EXPECT_EQ(all.seen, 4);
  EXPECT_FALSE(sax_parse_file(t.at("f.xml"), two));
  EXPECT_EQ(two.seen, 2);
  // A missing file answers false as well, so the result alone does not tell a stopped parse from a
  // failed one.
  count_handler none(100);
  EXPECT_FALSE(sax_parse_file(t.at("missing.xml"), none));
}

}  // namespace

}  // namespace dom_layer_test
